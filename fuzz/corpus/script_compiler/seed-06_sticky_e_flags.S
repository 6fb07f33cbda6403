; expect: E5 1
!E5=1
!E5=0
!F1=1
!F1=0
