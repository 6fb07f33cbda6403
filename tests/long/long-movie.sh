#!/usr/bin/env bash
# Plays a ten-minute movie through the whole engine headless and checks that its sound is heard
# to its end (the DemoMovie.ATenMinuteOpeningIsHeardToItsEnd check, skipped in the normal run).
#   tests/long/long-movie.sh      (uses the normal build in build/)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cmake --build "$ROOT/build" -j4 --target varo_tests_integration varo-headless demo_game
VARO_LONG_MOVIE=1 "$ROOT/build/tests/varo_tests_integration" --gtest_filter='DemoMovie.ATenMinuteOpeningIsHeardToItsEnd'
