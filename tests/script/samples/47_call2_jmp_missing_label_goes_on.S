; expect: V1 1, V2 7, V3 8, V4 1
@CALL2 SUB
@FLAGSET2 V,2,7,8
!V4=1
; script SUB
@JMP EP:NOLABEL
!V1=1
; script EP
!V2=99
:OTHER
!V5=1
