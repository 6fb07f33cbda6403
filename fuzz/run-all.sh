#!/usr/bin/env bash
# Replays every fuzz target's corpus, then fuzzes each target for SECONDS, JOBS targets at a time.
# Fails when any target crashes, leaks, takes over 1 s on one input or uses over 2 GB.
#   fuzz/run-all.sh BUILD_DIR SECONDS [JOBS]
# BUILD_DIR is a build configured with -DVARO_FUZZ=ON whose target fuzz_all is built.
# Logs, new inputs and crash inputs go to BUILD_DIR/fuzz-out/<target>/.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS [JOBS]" >&2
  exit 2
fi
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "$1" && pwd)
FUZZ_SECONDS=$2
JOBS=${3:-$(nproc)}
OUT=$BUILD/fuzz-out
rm -rf "$OUT"
mkdir -p "$OUT"

targets=()
for src in "$ROOT"/fuzz/*.cpp; do
  [ -e "$src" ] || continue
  targets+=("$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi

source "$ROOT/fuzz/fuzz-env.sh"
# The targets' working folders, one per target, in memory where the machine has it.
SCRATCH=$(fuzz_scratch_dir "$OUT/run")
[ "$SCRATCH" = "$OUT/run" ] || trap 'rm -rf "$SCRATCH"' EXIT
export ROOT BUILD OUT FUZZ_SECONDS SCRATCH

# The start of the sanitizer's or libFuzzer's report, and where the crash input went.
show_failure() {
  grep -m 1 -A 45 -E 'ERROR: |runtime error|==[0-9]+== *ERROR' "$1" || tail -n 45 "$1"
  grep -E 'Test unit written|^Base64' "$1" || true
}
export -f show_failure

run_target() {
  local t=$1
  local bin=$BUILD/fuzz/fuzz_$t
  local dir=$OUT/$t
  local log=$dir/log.txt
  local run=$SCRATCH/$t
  mkdir -p "$dir/new" "$dir/seeds" "$run"
  # A target without a corpus yet starts from an empty folder.
  local seeds=$ROOT/fuzz/corpus/$t
  [ -d "$seeds" ] || seeds=$dir/seeds
  if [ ! -x "$bin" ]; then
    echo "fuzz $t: FAILED (no program $bin)"
    return 1
  fi
  # The target runs in a folder of its own, so files it writes land there.
  cd "$run" || return 1
  local start=$SECONDS
  if ! timeout -k 10 600 "$bin" -runs=0 $FUZZ_FLAGS -artifact_prefix="$dir/" "$seeds" >"$log" 2>&1; then
    echo "fuzz $t: FAILED replaying fuzz/corpus/$t (log: $log)"
    show_failure "$log"
    return 1
  fi
  if ! timeout -k 10 $((FUZZ_SECONDS + 300)) "$bin" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 \
      $FUZZ_FLAGS -artifact_prefix="$dir/" "$dir/new" "$seeds" >>"$log" 2>&1; then
    echo "fuzz $t: FAILED while fuzzing (log: $log; crash inputs: $dir/)"
    show_failure "$log"
    return 1
  fi
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$')
  echo "fuzz $t: ok, ${runs:-?} runs in $((SECONDS - start)) s"
}
export -f run_target

printf '%s\n' "${targets[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_target "$1"' _ {}
status=$?
if [ $status -ne 0 ]; then
  echo "fuzz: FAILED (see the logs above)"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets clean"
