#!/usr/bin/env bash
# What the real window costs: varo on the demo under a virtual X server (xvfb-run, the default
# SDL renderer), on a still text page and on a page with a moving effect object.
#   tests/long/idle-cpu.sh [OUT_DIR]      (uses the normal build in build/)
# For each page it prints the whole process's CPU use (utime + stime of all its threads, from
# /proc/PID/stat) and, where gdb is installed, how many frames the window presented per second
# (breakpoint hits on SDL_RenderPresent). Screenshots of the window go to OUT_DIR (default
# build/idle-cpu/): the still page, the next page half a second after a click that follows the
# still stretch, and two shots of the moving page a quarter second apart.
# The still page is the demo's first page: text, and the click-wait mark turning (7.5 changes a
# second). The same page is then measured minimised: the window is unmapped, as a window manager
# does when it minimises a window (xvfb-run has no window manager), and mapped again afterwards,
# when it must show the page at once. The moving page is the demo's falling petals (HANA of demo/scripts/_object.s) on the
# room with Mina, in a copy of the game whose start script shows that page first; the petals
# fall for about five seconds, so that page is measured for 4 s.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$ROOT/build
OUT=${1:-$BUILD/idle-cpu}

if [ "${2:-}" != "--under-x" ]; then
  cmake --build "$BUILD" -j4 --target varo varo-tool demo_game >/dev/null
  mkdir -p "$OUT"
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$OUT" --under-x
fi

command -v xdotool >/dev/null || { echo "idle-cpu: xdotool is needed" >&2; exit 1; }
WORK=$(mktemp -d)
VARO_PID=
cleanup() {
  if [ -n "$VARO_PID" ]; then kill "$VARO_PID" 2>/dev/null || true; wait "$VARO_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# A screenshot helper on Xlib (ctypes): "shot WINDOW FILE" keeps the window's pixels in FILE and
# prints the picture's hash; "lit WINDOW" prints how many sampled pixels are not black.
cat >"$WORK/xshot.py" <<'PY'
import ctypes, hashlib, struct, sys, zlib
x = ctypes.CDLL("libX11.so.6")
class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]
class Attrs(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("pad", ctypes.c_char * 256)]
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XGetImage.restype = ctypes.POINTER(XImage)
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Attrs)]
x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
# A window that is gone or not yet made fails the read instead of ending the helper.
handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x.XSetErrorHandler(handler)
d = x.XOpenDisplay(None)
win = int(sys.argv[2])
a = Attrs()
if not d or not x.XGetWindowAttributes(d, win, ctypes.byref(a)):
    print("none"); sys.exit(0)
img = x.XGetImage(d, win, 0, 0, a.width, a.height, 0xFFFFFFFF, 2)
if not img:
    print("none"); sys.exit(0)
i = img.contents
raw = ctypes.string_at(i.data, i.bytes_per_line * i.height)
w, h, bpl = i.width, i.height, i.bytes_per_line
x.XDestroyImage(img)
if sys.argv[1] == "lit":
    print(sum(1 for o in range(0, len(raw), 4 * 97) if raw[o] | raw[o + 1] | raw[o + 2]))
    sys.exit(0)
with open(sys.argv[3], "wb") as f:
    f.write(struct.pack("<III", w, h, bpl) + raw)
print(hashlib.md5(raw).hexdigest()[:16])
PY
cat >"$WORK/topng.py" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
w, h, bpl = struct.unpack("<III", data[:12])
raw = data[12:]
rows = bytearray()
for r in range(h):
    line = bytearray(raw[r * bpl:r * bpl + 4 * w])
    rgb = bytearray(3 * w)
    rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
    rows += b"\0" + rgb
def chunk(t, b): return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b))
with open(sys.argv[2], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))
PY
# shot WINDOW NAME: grabs the window into $WORK/NAME.raw, prints the picture's hash; png NAME
# writes $OUT/NAME.png.
shot() { python3 "$WORK/xshot.py" shot "$1" "$WORK/$2.raw"; }
png() { python3 "$WORK/topng.py" "$WORK/$1.raw" "$OUT/$1.png"; }

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# varo in the game folder $1 (settings, lock and glyph atlas kept inside it); sets VARO_PID and
# WINDOW once the window shows a picture.
start_varo() {
  local game=$1
  (cd "$game" && VARO_SETTINGS_FILE="$game/registry.ini" VARO_LOCK_DIR="$game" XDG_CONFIG_HOME="$game" \
     exec "$BUILD/src/varo" 2>"$game/.varo-stderr") &
  VARO_PID=$!
  WINDOW=$(timeout 30 xdotool search --sync --onlyvisible --pid "$VARO_PID" | head -n 1)
  [ -n "$WINDOW" ] || { echo "idle-cpu: varo opened no window" >&2; exit 1; }
  local i n
  for i in $(seq 300); do
    n=$(python3 "$WORK/xshot.py" lit "$WINDOW")
    [ "$n" != none ] && [ "$n" -gt 0 ] && return 0
    # The window found first may be one that is already gone: look again.
    [ "$n" = none ] && WINDOW=$(xdotool search --onlyvisible --pid "$VARO_PID" | tail -n 1)
    sleep 0.1
  done
  echo "idle-cpu: the window stays black" >&2
  exit 1
}

stop_varo() {
  kill "$VARO_PID" 2>/dev/null || true
  wait "$VARO_PID" 2>/dev/null || true
  VARO_PID=
}

# CPU use of varo over $1 seconds, in percent of one core.
cpu_percent() {
  local hz a b
  hz=$(getconf CLK_TCK)
  a=$(ticks "$VARO_PID")
  sleep "$1"
  b=$(ticks "$VARO_PID")
  awk -v d=$((b - a)) -v hz="$hz" -v s="$1" 'BEGIN { printf "%.1f", 100 * d / hz / s }'
}

# Frames presented per second over about $1 seconds ("-" without gdb).
present_rate() {
  command -v gdb >/dev/null || { echo "-"; return; }
  local log=$WORK/gdb.txt
  timeout -s INT "$1" gdb -p "$VARO_PID" -batch -nx -iex 'set auto-solib-add off' -ex 'sharedlibrary libSDL2' \
    -ex 'break SDL_RenderPresent' -ex 'ignore 1 100000000' -ex 'shell date +%s.%N' -ex 'continue' \
    -ex 'shell date +%s.%N' -ex 'info breakpoints' -ex 'detach' >"$log" 2>&1 || true
  awk '/^[0-9]+\.[0-9]+$/ { t[n++] = $1 } /already hit/ { hits = $4 }
       END { if (n < 2 || t[1] <= t[0]) print "-"; else printf "%.1f", hits / (t[1] - t[0]) }' "$log"
}

# --- The still text page -----------------------------------------------------------------------
GAME=$WORK/still
cp -r "$BUILD/demo/game" "$GAME"
start_varo "$GAME"
sleep 8  # the first page's pause and its text
still_cpu=$(cpu_percent 10)
still_rate=$(present_rate 6)
# After the still stretch a click turns the page: the window shows the next one at once.
s1=$(shot "$WINDOW" still-page)
xdotool windowunmap "$WINDOW"
sleep 1
minimised_cpu=$(cpu_percent 6)
minimised_rate=$(present_rate 4)
xdotool windowmap "$WINDOW"
sleep 0.5
s0=$(python3 "$WORK/xshot.py" lit "$WINDOW")
shot "$WINDOW" back-from-minimised >/dev/null
xdotool mousemove --window "$WINDOW" 400 300 click 1
sleep 0.5
s2=$(shot "$WINDOW" next-page)
stop_varo
png still-page
png back-from-minimised
png next-page

# --- The moving page ---------------------------------------------------------------------------
GAME=$WORK/moving
cp -r "$BUILD/demo/game" "$GAME"
cp -r "$ROOT/demo/scripts" "$WORK/scripts"
printf '%s\n' '@TITLEMODE 0' '@BG #HEYA_MINA,0' '@MANPU HANA,2' '>$0' '「花びらが、ひらひら落ちてくるね」' \
  >"$WORK/scripts/_start.s"
sources=()
for f in "$WORK"/scripts/*.s; do [ "$(basename "$f")" = _DEF.s ] || sources+=("$f"); done
"$BUILD/tools/varo-tool" build --utf8 --defs "$WORK/scripts/_DEF.s" --config "$GAME/_CONFIG.VRO" \
  -o "$GAME/vr_scr.vro" "${sources[@]}" >/dev/null
# Twice: once for the CPU and the screenshots, once for the presents (gdb's stops cost CPU).
start_varo "$GAME"
sleep 0.5
h1=$(shot "$WINDOW" moving-page-1)
sleep 0.25
h2=$(shot "$WINDOW" moving-page-2)
moving_cpu=$(cpu_percent 4)
stop_varo
png moving-page-1
png moving-page-2
start_varo "$GAME"
sleep 0.5
moving_rate=$(present_rate 4)
stop_varo

echo "still text page:  CPU ${still_cpu}% of a core, ${still_rate} frames presented a second"
echo "moving page:      CPU ${moving_cpu}% of a core, ${moving_rate} frames presented a second"
echo "minimised window: CPU ${minimised_cpu}% of a core, ${minimised_rate} frames presented a second"
# Without a frame the mapped window stays black: most of the sampled pixels must be lit.
if [ "$s0" != none ] && [ "$s0" -gt 2000 ]; then
  echo "minimised window: back on the screen, it shows the page at once ($OUT/back-from-minimised.png)"
else
  echo "minimised window: back on the screen, it stays black ($s0 lit samples)" >&2
  exit 1
fi
if [ "$s1" != "$s2" ]; then
  echo "still page: a click after the still stretch showed the next page within 0.5 s ($OUT/next-page.png)"
else
  echo "still page: the window still shows the old page 0.5 s after a click" >&2
  exit 1
fi
if [ "$h1" != "$h2" ]; then
  echo "moving page: the window's picture changed between two shots 0.25 s apart ($OUT/moving-page-*.png)"
else
  echo "moving page: the window's picture did NOT change between two shots 0.25 s apart" >&2
  exit 1
fi
