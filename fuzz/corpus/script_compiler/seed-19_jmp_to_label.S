; expect: V1 1, V3 1
!V1=1
@JMP ep01:L2
!V9=1
; script EP01
!V2=1
:L2
!V3=1
