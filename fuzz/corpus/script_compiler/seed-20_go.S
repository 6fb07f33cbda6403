; expect: V2 1
@GO SKIP
!V1=1
:Skip
!V2=1
