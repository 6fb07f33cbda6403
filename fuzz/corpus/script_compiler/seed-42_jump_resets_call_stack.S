; expect: V1 1, V2 1
@CALL SUB
!V9=1
; script SUB
!V1=1
@JMP EP02
; script EP02
!V2=1
@RETURN
!V3=1
