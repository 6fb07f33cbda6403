; expect: V1 200
@LOOP V1<200
{
!V2=Q10
@IF V2>9 !V3=1
@IF V2<0 !V3=1
!V1=V1+1
}
!V2=0
