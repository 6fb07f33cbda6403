#!/usr/bin/env bash
# Damages every file of the demo game in every way a disk, a cut download or a careless author
# damages one, plays each damaged copy headless on the demo's clicks, runs the author tools that
# read the game on it, and prints a table, file by damage, of what was said.
#   tests/long/damage-sweep.sh [OUT_DIR] [FILTER]
# It uses the sanitizer build (build-san) when it holds varo-headless and varo-tool, else the
# normal build (build/); both must have the demo game (build/demo/game, made by the normal build).
# OUT_DIR (default build/damage-sweep/) gets table.txt and, per copy, what varo-headless and the
# tools printed (logs/). FILTER, a regular expression, keeps only the rows whose "file damage"
# matches it. JOBS sets how many copies run at once (default: every core).
#
# Each copy is the demo game with one file damaged: every archive, the settings file, the system
# save file, a quick-save slot and the glyph file, each cut at 0 bytes, inside its header, its
# member table and its data and one byte short, with bytes flipped in its tag, header, table and a
# member, its tail zeroed and bytes appended; and each member of the script archive with its
# header, its code or its tail hit. A copy is played by one of three plays: the story on the
# demo's clicks (archives, settings file, system file, glyph file), a script started by dropping
# its name on the window (script members; a definition file is met through the script that reads
# it), or a quick load of the damaged slot. The undamaged game played the same way is the
# reference: a copy whose frames, sound, variables, exit status or messages differ from it met
# its damage.
#
# A row fails when its copy crashes, hangs, reports a sanitizer error, says one line twice, met
# its damage and said nothing that names the damaged file (or member) as damaged, cut short or
# not decodable, or says a member of the damaged archive as missing ("not found", "がない": the
# archive may have held it); and when `varo-tool list`, `unpack`, `compose`, `export-bg` or `export-sprites`
# on the copy crashes, or ends with 0 while its result differs from the undamaged game's (a
# listing, the names and sizes unpacked, the bitmaps written). The run ends with 1 when any row
# failed.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${1:-$ROOT/build/damage-sweep}
FILTER=${2:-}
command -v python3 >/dev/null || { echo "damage-sweep: python3 is needed" >&2; exit 1; }

cmake --build "$ROOT/build" -j"${JOBS:-$(nproc)}" --target varo-headless varo-tool demo_game >/dev/null
BIN=$ROOT/build
if [ -d "$ROOT/build-san" ]; then
  cmake --build "$ROOT/build-san" -j"${JOBS:-$(nproc)}" --target varo-headless varo-tool >/dev/null
  BIN=$ROOT/build-san
fi
export ASAN_OPTIONS=detect_leaks=1:symbolize=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$ROOT/fuzz/lsan-suppressions.txt:print_suppressions=0
exec python3 "$ROOT/tests/long/damage_sweep.py" --headless "$BIN/src/varo-headless" --tool "$BIN/tools/varo-tool" \
  --game "$ROOT/build/demo/game" --input "$ROOT/demo/headless-input.txt" --out "$OUT" --filter "$FILTER" \
  --jobs "${JOBS:-$(nproc)}"
