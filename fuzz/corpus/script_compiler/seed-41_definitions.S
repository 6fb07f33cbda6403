; expect: V1 3
#COUNT	V1
!#COUNT=3
