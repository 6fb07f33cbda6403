; expect: V1 10, V2 1
@CALL SUB
!V2=1
; script SUB
!V1=V1+1
@IF V1<20 @CALL SUB
@RETURN
