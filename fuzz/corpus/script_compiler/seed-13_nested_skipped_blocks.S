; expect: V4 1
@IF V1=1
{
@IF V0=0
{
!V2=1
}
!V3=1
}
!V4=1
