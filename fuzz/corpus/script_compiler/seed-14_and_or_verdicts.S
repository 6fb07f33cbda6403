; expect: V1 1, V3 3, V6 1, V7 1
!V1=1
!V3=3
@IF V1=1 | V2=2 & V3=3 !V5=1
@IF V1=1 & V3=3 !V6=1
@IF V1=2 | V3=3 !V7=1
@IF V1 !V8=1
