// 第十八場　つづきから
// セーブとロードで場面がそのままもどることを見せる場面。どのページも、一行目のあとの SLEEP の
// あいだに S キーでクイックセーブ、L キーでクイックロードできます。
// 一ページ目：音楽（MUSIC 3）、ループする効果音（SELOOP NAMI,0）、名前つきの窓の絵（CHG_TW、窓の形 2）、
// ふたりの立ち絵（SPR）、顔絵（FACE）、止まったままの漫符（MANPU ASE）、重ね物（OBJ_SET）。
// 二ページ目（よばれたスクリプト s18_yorimichi の中）：ループする声（BGCV）、CALL の前に置いた
// 自由な立ち絵（CHAR 3）と、十五より上の枠の自由な立ち絵（CHAR 20）、その半透明・位置・拡大。
// 三ページ目（もどったあと）：音楽を M02 に替えて、同じ立ち絵のまま。
@BG BG_HEYA,0
@MUSIC 3
@SELOOP NAMI,0
@CHG_TW SYS_TW_YUU,10,588,44,15,940,120,20,-40,960,116
@SPR #MINA1EMI,#HARU1EMI,0
@FACE KAO_MINA,0
@MANPU ASE,0
@OBJ_SET 0,OBJ_HOSHI,368,40
>$0
「ここでセーブしてみて。音楽も、波の音も、ふたりも、星も、そのままもどるよ」\
@SLEEP 2000
「ロードすれば、この場面へもどれるんだ」
@FACE
@MANPU ,0
@CLRS 0
@CHAR 3,TACHI_MINA,200,0
@CALL S18_YORIMICHI
>$1
「音楽が変わっても、立ち絵はさっきの場所のまま」\
@SLEEP 2000
「さあ、片づけよう」
@BGCV OFF
@SEOFF 0
@DEL_CHAR 255
@OBJ_DEL 0
@TW_MODE 0
@MUSIC 0
@RETURN
