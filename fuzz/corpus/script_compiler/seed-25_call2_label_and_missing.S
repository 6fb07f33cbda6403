; expect: V1 1, V2 1, V3 1
@CALL2 NOPE
!V1=1
@CALL2 SUB:X
!V3=1
; script SUB
!V8=1
:X
!V2=1
