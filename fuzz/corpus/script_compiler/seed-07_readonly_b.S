; expect: V1 1
!B10=5
!V1=B10+1
