; expect: V1 1, V2 1, V3 1
@CALL2 SUB
!V3=1
; script SUB
!V1=1
@CALL EP02
!V8=1
; script EP02
!V2=1
@RETURN
