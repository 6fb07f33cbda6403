#!/usr/bin/env bash
# Turns the demo's sources into a runnable game folder with the author tools.
# usage: make-game.sh VARO_TOOL DEMO_PICGEN DEMO_SOURCE_DIR WORK_DIR GAME_DIR
# Steps whose tool command does not exist yet are skipped with a note, so the build stays usable
# while the engine grows.
set -euo pipefail
TOOL=$1 PICGEN=$2 SRC=$3 WORK=$4 GAME=$5

mkdir -p "$WORK" "$GAME"
USAGE=$("$TOOL" 2>&1 || true)
have() { grep -q "varo-tool $1 " <<<"$USAGE"; }
note() { echo "demo: $*"; }

# Pictures drawn by our generator.
rm -rf "$WORK/pictures"
"$PICGEN" "$WORK/pictures" >/dev/null

# The settings file.
"$TOOL" config "$SRC/game-config.txt" -o "$GAME/_CONFIG.VRO"

# Scripts and definition files (UTF-8 sources; "_DEF" holds the global definitions).
scripts=()
for f in "$SRC"/scripts/*.s; do
  [ "$(basename "$f")" = "_DEF.s" ] || scripts+=("$f")
done
if have build; then
  # The compiler reads the speaker bracket mode and the page-length auto wait from the settings.
  config=()
  grep -q -- "--config" <<<"$USAGE" && config=(--config "$GAME/_CONFIG.VRO")
  "$TOOL" build --utf8 --defs "$SRC/scripts/_DEF.s" "${config[@]}" -o "$GAME/vr_scr.vro" "${scripts[@]}"
else
  # No compiler yet: an archive with an empty start script lets the engine boot.
  note "varo-tool build is not there yet: vr_scr.vro holds an empty _start"
  : > "$WORK/_start"
  "$TOOL" archive --kind script -o "$GAME/vr_scr.vro" "$WORK/_start"
fi

# Engine-format pictures.
shopt -s nullglob
gra=("$WORK"/pictures/gra/*)
"$TOOL" archive --kind picture -o "$GAME/vr_gra.vro" "${gra[@]}"

# PNG pictures in the kit-format archive "vr_pg".
pg=("$WORK"/pictures/pg/*)
rm -f "$GAME/vr_pg.vro"
if [ ${#pg[@]} -gt 0 ]; then
  if have kit-archive; then
    "$TOOL" kit-archive --compress -o "$GAME/vr_pg.vro" "$WORK/pictures/pg"
  else
    note "varo-tool kit-archive is not there yet: no vr_pg.vro"
  fi
fi
# Frames of JPEG sequences in the kit-format archive "vr_jpg".
jpg=("$WORK"/pictures/jpg/*)
rm -f "$GAME/vr_jpg.vro"
if [ ${#jpg[@]} -gt 0 ] && have kit-archive; then
  "$TOOL" kit-archive -o "$GAME/vr_jpg.vro" "$WORK/pictures/jpg"
fi
note "game folder ready: $GAME"
