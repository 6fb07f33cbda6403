; expect: V1 1, V2 1
@IF V0=0
{
@BREAK
!V1=1
}
!V2=1
