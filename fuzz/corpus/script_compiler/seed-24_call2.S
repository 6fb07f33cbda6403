; expect: V1 1, V2 2, V3 3
!V1=1
@CALL2 SUB
!V3=V2+1
; script SUB
!V2=V1+1
@END
