#RULE_MAP_OLD
// 地図の選択肢の定義。「:名前」の行から次の「:」の行までが一つの地図です。
// TYPE 3：場所ごとに四つの絵（ふつう、マウスが重なったとき、決めたとき、選べないとき）。
// 場所の行：x, y, 絵 4 つ。n 行目が選択肢の n 番目の項目です。
// ピンの絵には場所の名前（公園、駅、図書館）が書いてあります。地図（1024 x 768）の左に公園、
// 道ぞいに駅、右に図書館。
:MACHI
TYPE:3
110,200,MAP_PIN_KOEN,MAP_PIN_KOEN2,MAP_PIN_KOEN3,MAP_PIN_KOEN4
340,275,MAP_PIN_EKI,MAP_PIN_EKI2,MAP_PIN_EKI3,MAP_PIN_EKI4
800,200,MAP_PIN_TOSHO,MAP_PIN_TOSHO2,MAP_PIN_TOSHO3,MAP_PIN_TOSHO4
