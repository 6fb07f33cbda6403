; expect: V1 1, V4 1, S6 1
@CJMP
{
<a
!V1=1
<b
!V2=1
}
!S6=1
@CJMP
{
<a
!V3=1
<b
!V4=1
}
