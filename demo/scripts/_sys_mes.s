#RULE_ETC2
// パネルとお知らせの文（確認のパネルに出る文）。キーは大文字のまま、文の中に「,」「:」は使えません。
CONFIRM_TITLE,タイトル画面へ戻りますか？
CONFIRM_EXIT,ヴァロ体験版を終わりますか？
CONFIRM_CHANGE_NAME,ヒロインの名前（全角の文字で）
