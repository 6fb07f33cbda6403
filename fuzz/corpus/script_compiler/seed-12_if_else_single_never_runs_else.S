; expect: V1 1, V2 1, V9 1
!V1=1
@IF V1=1 !V2=1
@ELSE
!V3=1
@IF V1=0 !V4=1
@ELSE
!V5=1
!V9=1
