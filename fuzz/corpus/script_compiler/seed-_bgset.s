#RULE_BG
// 背景の定義。#名前 の次の行が土台の絵、そのあとが重ねる部品（名前,x,y）。
#HEYA
BG_HEYA
HEYA_MADO,80,70
HEYA_RANPU,540,90
