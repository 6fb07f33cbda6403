// 第九場　音
// 音楽（エンジン形式の WADY、vr_bgm.vro の M02）、声（vr_cv.vro の Ogg、MINA01）、
// ループする効果音（vr_se.vro の NAMI、チャンネル 1）と一度だけの効果音（KANE）、
// 効果音のフェードアウト（LPSEFO）と音楽のフェードアウト（MUSIC の負の数）。
@BG S468,0
@MUSIC 2
@SELOOP NAMI,1
@CV MINA01
>$0
「この声が聞こえる？　うしろで音楽と、波の音も鳴っているよ」
@SE KANE
@LPSEFO 500,1
@MUSIC -30
鐘がひとつ鳴って、音楽と波の音が静かに消えていきます。
@RETURN
