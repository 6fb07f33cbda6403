; expect: V1 1, V2 1
!V1=1
@IF V1=1 !V2=1
@IF V1=2 !V3=1
@IF V1=2 @GO NOWHERE
