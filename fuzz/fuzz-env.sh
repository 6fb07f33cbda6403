# Shared by the fuzz scripts: sanitizer settings and the limits every fuzz run keeps.
# Each input must finish within 1 s and the process stay under 2 GB (a single allocation over
# 2 GB counts as a failure too); any sanitizer report or leak ends the run. Leaks inside system
# libraries are suppressed as in the sanitizer test run.
FUZZ_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$FUZZ_ROOT/fuzz/lsan-suppressions.txt:print_suppressions=0}
FUZZ_FLAGS="-timeout=1 -rss_limit_mb=2048"
export FUZZ_FLAGS

# Targets feed their input through a file of their working folder, written and opened for every
# input. On a disk whose caches the machine drops now and then, that open can stall for over a
# second and count as a timeout of an input that runs in milliseconds, so the working folders go
# on a memory-backed folder (FUZZ_SCRATCH, else /dev/shm) when there is one.
#   fuzz_scratch_dir FALLBACK  prints a new private folder there, or FALLBACK when there is none
fuzz_scratch_dir() {
  local base=${FUZZ_SCRATCH:-/dev/shm}
  local dir
  if [ -d "$base" ] && [ -w "$base" ] && dir=$(mktemp -d "$base/varo-fuzz.XXXXXX" 2>/dev/null); then
    echo "$dir"
  else
    mkdir -p "$1" && echo "$1"
  fi
}
