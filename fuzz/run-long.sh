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
# One fuzzer process per worker, each in a working folder of its own (in memory where the machine
# has it): targets feed their input through a file of the current folder, so workers must not
# share one. They share the corpus folder; their logs stay in $DIR/run.
SCRATCH=$(fuzz_scratch_dir "$DIR/work")
[ "$SCRATCH" = "$DIR/work" ] || trap 'rm -rf "$SCRATCH"' EXIT
pids=()
for i in $(seq 1 "$WORKERS"); do
  mkdir -p "$DIR/run/$i" "$SCRATCH/$i"
  (cd "$SCRATCH/$i" && exec "$BUILD/fuzz/fuzz_$TARGET" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 \
    $FUZZ_FLAGS -artifact_prefix="$DIR/" "$DIR/corpus" "$SEEDS" > "$DIR/run/$i/log" 2>&1) &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    status=1
    echo "worker $((i + 1)) failed: see $DIR/run/$((i + 1))/log" >&2
  fi
done
total=0
for i in $(seq 1 "$WORKERS"); do
  n=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$DIR/run/$i/log" | grep -o '[0-9]*$' || echo 0)
  total=$((total + ${n:-0}))
done
echo "$TARGET: $WORKERS workers, $FUZZ_SECONDS s each, $total inputs run"
exit $status
