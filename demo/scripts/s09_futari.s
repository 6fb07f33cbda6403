// 第九場　ふたりの登場
// 立ち絵（SPR）：ひとり、ふたり、表情の入れかえ、フェードイン（IN_SPR）、フェードアウト
// （OUT_SPR）、移動（MOV_SPR）。文章の窓の顔絵（FACE：文字は顔の幅だけ右から）。自由に置く
// 立ち絵（CHAR）の半透明と位置（TRANS_SPR、POS_SPR）と拡大（ZOOM_SPR）。重ね物（OBJ_SET、
// OBJ_IN、OBJ_MOV）。場面の片づけ（CLRS、DEL_CHAR、OBJ_DEL）。
// 変化はどれも切りかえ（0）で、フェードと移動は立ち絵と重ね物の命令そのものが描きます。
@BG BG_HEYA,0
@SPR #MINA1EMI,0
>$0
「こんにちは、ミナです。まんなかに立っています」
@SPR #MINA1EMI,#HARU1EMI,0
@IN_SPR 1,160,100,0
>$1
「ハルだよ。右からすっと入ってきたんだ」
@SPR #MINA1NAKI,-,0
@FACE KAO_MINA,0
>$0
「もう、おどかさないで。顔の絵の横から文字が始まるでしょう」
@OUT_SPR 0,64,-100,0
@MOV_SPR 1,48,-150,0
@SPR #HARU1OKO,0
@FACE KAO_HARU,0
>$1
「ミナは帰っちゃった。ぼくはまんなかへ来たよ」
@FACE
@CLRS 0
@CHAR 0,TACHI_MINA,250,0
@TRANS_SPR 0,64
@VSYNC
@TRANS_SPR 0,128
@POS_SPR 0,230,0
@VSYNC
@TRANS_SPR 0,192
@POS_SPR 0,210,0
@VSYNC
@TRANS_SPR 0,255
@POS_SPR 0,190,0
@CHAR 1,TACHI_HARU,600,80
@ZOOM_SPR 1,70
@OBJ_SET 0,OBJ_HOSHI,368,40
@OBJ_IN 0,64,368,-64
>$0
「制服に着がえてきたよ。ハルは遠くに小さく見えるね」
@OBJ_MOV 0,80,568,40
@DEL_CHAR 1
>$1
「星が流れていった。ぼくも、ちょっと出かけてくる」
@DEL_CHAR 255
@OBJ_DEL 0
@CLRS 0
だれもいなくなった部屋に、夕方の光がさしています。
@RETURN
