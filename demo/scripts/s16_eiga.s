// 第十二場　えいが
// ムービーと JPEG の連番アニメ（ANIM）。ムービーの種類（G52）を 2 にして、音つきの MPEG-1 の
// オープニング（OPENING.MPG、5 秒）を流し、クリックで止める。つぎに Theora のムービー（SHIO、
// 拡張子なしなので SHIO.ogv）を最後まで流す。G52 を 0 にもどし、S39 を 24 にして、海の連番 JPEG
// UMI01..UMI24 を 1 秒のアニメとして見せる。ムービーは "vr_anim.vro"、JPEG は "vr_jpg.vro" から。
@BG S468,0
!G52=2
@ANIM OPENING.MPG
@ANIM SHIO
!G52=0
!S39=24
@ANIM UMI
!S39=0
>$1
「ムービーと、JPEG の連番アニメでした」
@RETURN
