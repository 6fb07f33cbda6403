; expect: V3 1, V4 1
; picks: 2
Which one?
@SELECT
{
<A
!V1=1
<(V0=1)B
!V2=1
<C
!V3=1
}
!V4=1
