; expect: V2 1, V4 1
; picks: 2
@SELECT
{
<Cancel
!V9=1
<A
!V1=1
<B
!V2=1
}
!V4=1
