; expect: V2 1, V7 5
!V7=5
@CJMP V7
{
<a
!V1=1
}
!V2=1
!V8=-2
@CJMP V8
{
<a
!V1=1
}
!V8=0
