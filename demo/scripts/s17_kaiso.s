// 第十二場の回想：選択肢ツリーから見る場面（S17_KAISO）。URA のラベルから始まる裏の場面もあります。
// 終わりに SELTREE CONTINUE で、選んだツリーのページへもどります。
@BG S468,0
回想の場面です。
@SELTREE CONTINUE
:URA
@BG SF84,0
裏の場面です。
@SELTREE CONTINUE
