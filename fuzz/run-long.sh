#!/usr/bin/env bash
# A longer fuzz run of one target on all cores, for local use:
#   fuzz/run-long.sh TARGET SECONDS [WORKERS]
# Builds build-fuzz (clang-14, -DVARO_FUZZ=ON) when needed. New inputs collect in
# build-fuzz/fuzz-long/TARGET/corpus (merge the useful ones into fuzz/corpus/TARGET with
# -merge=1); a crash input lands in build-fuzz/fuzz-long/TARGET/ and the run stops.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [WORKERS]" >&2
  exit 2
fi
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TARGET=$1
FUZZ_SECONDS=$2
WORKERS=${3:-$(nproc)}
BUILD=$ROOT/build-fuzz
if [ ! -f "$ROOT/fuzz/$TARGET.cpp" ]; then
  echo "no fuzz target fuzz/$TARGET.cpp" >&2
  exit 2
fi
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARO_FUZZ=ON
fi
cmake --build "$BUILD" -j"$(nproc)" --target "fuzz_$TARGET"
source "$ROOT/fuzz/fuzz-env.sh"
DIR=$BUILD/fuzz-long/$TARGET
mkdir -p "$DIR/corpus" "$DIR/run"
SEEDS=$ROOT/fuzz/corpus/$TARGET
[ -d "$SEEDS" ] || SEEDS=$DIR/corpus
cd "$DIR/run"
exec "$BUILD/fuzz/fuzz_$TARGET" -fork="$WORKERS" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 \
  $FUZZ_FLAGS -artifact_prefix="$DIR/" "$DIR/corpus" "$SEEDS"
