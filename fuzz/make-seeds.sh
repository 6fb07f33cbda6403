#!/usr/bin/env bash
# Rewrites the seed inputs of the fuzz targets (fuzz/corpus/<target>/seed-*) with our own writers.
#   fuzz/make-seeds.sh [TARGET...]
# Uses the normal build in build/. Crash inputs kept as regression fixtures are not touched.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$ROOT/build" -j4 --target varo_fuzz_seeds
"$ROOT/build/fuzz/seeds/varo_fuzz_seeds" "$ROOT/fuzz/corpus" "$@"
