// 第五場　空の拡大
// 背景の拡大（BGZOOM）：お日さまを中心に二倍で見せてから、ゆっくり元の大きさにもどす。
@BG BG_SORA,0
@WIN_CLOSE #まばたき
@BGZOOM 2000,0,600,150
@BG BG_SORA,0
@SLEEP 1000
>$1
「お日さまを二倍に[~かくだい]拡大してみた」
@WIN_CLOSE #まばたき
@BGZOOM 1000,#ずーむ時間,400,300
@UNTIL BGZ
@BGZOOM 0,0,0,0
@BG BG_SORA,0
>$0
「ゆっくり引いて、元の空にもどったね」
@RETURN
