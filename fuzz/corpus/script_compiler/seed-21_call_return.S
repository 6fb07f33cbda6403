; expect: V1 5, V2 6
@CALL SUB
!V2=V1+1
; script SUB
!V1=5
@RETURN
!V9=1
