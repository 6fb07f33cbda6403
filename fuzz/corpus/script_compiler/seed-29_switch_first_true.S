; expect: V1 2, V3 1, V5 1
!V1=2
@SWITCH
{
<(V1=1)
!V2=1
<(V1=2)
!V3=1
<(V1=2)
!V4=1
}
!V5=1
