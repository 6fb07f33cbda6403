; expect: V3 1
@SWITCH
{
<(V1=1)
!V2=1
}
!V3=1
