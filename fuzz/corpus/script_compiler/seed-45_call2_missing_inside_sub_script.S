; expect: V1 1, V3 1
@CALL2 SUB
!V3=1
; script SUB
@CALL2 NOPE
!V1=1
