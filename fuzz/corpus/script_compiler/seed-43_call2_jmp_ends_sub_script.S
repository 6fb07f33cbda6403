; expect: V1 1, V2 1
@CALL2 SUB
!V9=1
; script SUB
!V1=1
@JMP EP02
!V8=1
; script EP02
!V2=1
