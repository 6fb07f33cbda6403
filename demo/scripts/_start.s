// ヴァロ体験版 ～空とまちの一日～
// はじまりのスクリプト。場面ごとのスクリプトを順に呼び、最後はおまけのメニュー（omake_menu）へ。
// そこで「はじめから」を選ぶと、また最初からです。
// 物語の開始（TITLEMODE 0）：変数を初期化し、セーブやバックログの使える「プレイ中」にします。
@TITLEMODE 0
// セーブの決まり（SAVECTRL 0：いつでもセーブできる）。これでメニューバーの項目が使えるようになります。
@SAVECTRL 0
// 文字の色：S30 がまだ読んでいない文、S31 がもう読んだ文（どちらも不透明の 0xAARRGGBB）。
!S30=$FFFFFFFF
!S31=$FFA0C8FF
// 選択肢の文字の色：S32 がふつう、S33 がマウスの重なった選択肢。
!S32=$FFFFFFFF
!S33=$FFFFF0A0
@CALL S01_ASA
@CALL S02_IRO
@CALL S03_HEYA
@CALL S04_MACHI
@CALL S05_ZOOM
@CALL S06_SHIKUMI
@CALL S07_YORU
@CALL S09_FUTARI
@CALL S10_SAVE
@CALL S11_UTSURI
@CALL S12_CHIZU
@CALL S15_MANPU
@CALL S14_MENU
@CALL S13_OTO
@CALL S16_EIGA
@CALL S08_OWARI
@JMP OMAKE_MENU
