; expect: V2 1, V4 1, V5 2
!V5=2
@SELECT V5
{
<A
!V1=1
<B
!V2=1
<C
!V3=1
}
!V4=1
