; expect: V1 1
!V1=1
@END
!V2=1
