; expect: V1 5, V3 1
!V1=5
@LOOP V1<3
{
!V2=1
}
!V3=1
