#!/usr/bin/env bash
# Turns the demo's sources into a runnable game folder with the author tools.
# usage: make-game.sh VARO_TOOL DEMO_PICGEN DEMO_SOURCE_DIR WORK_DIR GAME_DIR
# Only the files made here are replaced in GAME_DIR; what the engine writes there (the glyph
# atlas, the save folder, logs) stays.
set -euo pipefail
TOOL=$1 PICGEN=$2 SRC=$3 WORK=$4 GAME=$5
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
# Movies (stored, so that they stream from the archive).
"$TOOL" kit-archive -o "$GAME/vr_anim.vro" "$WORK/pictures/anim"
echo "demo: game folder ready: $GAME"
