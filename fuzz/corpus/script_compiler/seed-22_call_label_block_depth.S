; expect: V1 1, V3 1, V4 1
@IF V0=0
{
@CALL SUB:ENTRY
!V3=1
}
!V4=1
; script SUB
!V9=9
:ENTRY
!V1=1
@RETURN
