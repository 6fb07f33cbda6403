; expect: V1 5, V2 8
!V1=5
!V2=V1+3
