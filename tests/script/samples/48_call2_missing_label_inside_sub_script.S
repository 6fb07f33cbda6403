; expect: V1 1, V3 1
@CALL2 SUB
!V3=1
; script SUB
@CALL2 SUB2:NOLABEL
!V1=1
; script SUB2
!V9=1
