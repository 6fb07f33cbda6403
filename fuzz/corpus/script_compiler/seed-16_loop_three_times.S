; expect: V1 3, V2 6
@LOOP V1<3
{
!V1=V1+1
!V2=V2+2
}
