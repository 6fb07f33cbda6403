#RULE_MAP_OLD
// 地図の選択肢の定義。「:名前」の行から次の「:」の行までが一つの地図です。
// TYPE 3：場所ごとに四つの絵（ふつう、マウスが重なったとき、決めたとき、選べないとき）。
// 場所の行：x, y, 絵 4 つ。n 行目が選択肢の n 番目の項目です。
:MACHI
TYPE:3
110,200,MAP_PIN,MAP_PIN2,MAP_PIN3,MAP_PIN4
340,275,MAP_PIN,MAP_PIN2,MAP_PIN3,MAP_PIN4
570,200,MAP_PIN,MAP_PIN2,MAP_PIN3,MAP_PIN4
