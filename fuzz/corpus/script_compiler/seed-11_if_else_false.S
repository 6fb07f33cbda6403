; expect: V3 1, V9 1
@IF V1=1
{
!V2=1
}
@ELSE
{
!V3=1
}
!V9=1
