; expect: V1 1, V4 1, V5 1
!V5=1
@SELECT V5
{
<A
!V1=1
@BREAK
!V2=1
<B
!V3=1
}
!V4=1
