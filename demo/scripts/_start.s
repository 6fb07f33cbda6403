// ヴァロ体験版 ～空とまちの一日～
// はじまりのスクリプト。場面ごとのスクリプトを順に呼び、最後にまた最初へもどります。
// 物語の開始（TITLEMODE 0）：変数を初期化し、セーブやバックログの使える「プレイ中」にします。
@TITLEMODE 0
// セーブの決まり（SAVECTRL 0：いつでもセーブできる）。これでメニューバーの項目が使えるようになります。
@SAVECTRL 0
// 文字の色：S30 がまだ読んでいない文、S31 がもう読んだ文（どちらも不透明の 0xAARRGGBB）。
!S30=$FFFFFFFF
!S31=$FFA0C8FF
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
@CALL S09_MENU
@CALL S09_OTO
@CALL S08_OWARI
@JMP _START
