#!/usr/bin/env bash
# Turns the demo's sources into a runnable game folder with the author tools.
# usage: make-game.sh VARO_TOOL DEMO_PICGEN DEMO_SOURCE_DIR WORK_DIR GAME_DIR [DEMO_SOUNDGEN]
# Only the files made here are replaced in GAME_DIR; what the engine writes there (the glyph
# atlas, the save folder, logs) stays.
set -euo pipefail
TOOL=$1 PICGEN=$2 SRC=$3 WORK=$4 GAME=$5 SOUNDGEN=${6:-}
mkdir -p "$WORK" "$GAME"

# Pictures drawn by our generator.
rm -rf "$WORK/pictures"
"$PICGEN" "$WORK/pictures" >/dev/null

# The settings file.
"$TOOL" config "$SRC/game-config.txt" -o "$GAME/_CONFIG.VRO"

# Scripts and definition files: UTF-8 sources, "_DEF" holds the global definitions, and the
# compiler reads the speaker bracket mode and the page-length auto wait from the settings file.
scripts=()
for f in "$SRC"/scripts/*.s; do
  [ "$(basename "$f")" = "_DEF.s" ] || scripts+=("$f")
done
"$TOOL" build --utf8 --defs "$SRC/scripts/_DEF.s" --config "$GAME/_CONFIG.VRO" -o "$GAME/vr_scr.vro" "${scripts[@]}"

# Engine-format pictures; PNG pictures and JPEG frames in kit-format archives.
"$TOOL" archive --kind picture -o "$GAME/vr_gra.vro" "$WORK"/pictures/gra/*
"$TOOL" kit-archive --compress -o "$GAME/vr_pg.vro" "$WORK/pictures/pg"
"$TOOL" kit-archive -o "$GAME/vr_jpg.vro" "$WORK/pictures/jpg"

# Sounds synthesised by our generator: music in the engine's own format (varo-tool wady, packed
# into the music archive), the voice and the effects as Ogg Vorbis in kit-format archives.
if [ -n "$SOUNDGEN" ]; then
  rm -rf "$WORK/sounds"
  "$SOUNDGEN" "$WORK/sounds" >/dev/null
  mkdir -p "$WORK/sounds/wady"
  "$TOOL" wady "$WORK/sounds/music/M01.wav" --loop-start 44100 -o "$WORK/sounds/wady/M01.WDY"
  "$TOOL" wady "$WORK/sounds/music/M02.wav" -o "$WORK/sounds/wady/M02.WDY"
  "$TOOL" wady "$WORK/sounds/music/M03.wav" -o "$WORK/sounds/wady/M03.WDY"
  "$TOOL" archive --kind music -o "$GAME/vr_bgm.vro" "$WORK"/sounds/wady/*
  "$TOOL" kit-archive -o "$GAME/vr_cv.vro" "$WORK/sounds/cv"
  "$TOOL" kit-archive -o "$GAME/vr_se.vro" "$WORK/sounds/se"
fi
echo "demo: game folder ready: $GAME"
