; expect: V1 3, V3 6
@LOOP V1<3
{
!V2=0
@LOOP V2<2
{
!V3=V3+1
!V2=V2+1
}
!V1=V1+1
}
!V2=0
