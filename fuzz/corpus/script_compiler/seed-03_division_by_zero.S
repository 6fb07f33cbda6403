; expect: V2 7
!V1=5/0
!V2=7
!V3=V2%0
!V4=V2/0+0
