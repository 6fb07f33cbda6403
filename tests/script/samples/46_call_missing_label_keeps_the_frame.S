; expect: V1 1, V3 1
@CALL SUB
!V3=1
; script SUB
@CALL EP:NOLABEL
!V1=1
@RETURN
; script EP
!V9=1
:OTHER
!V8=1
