; expect: V1 1
Hello
=
>Ann
A line\
\
@CLICK
@SLEEP 100
@VSYNC
!V1=1
