#!/usr/bin/env bash
# Kills varo-headless N times at random moments while its game quick-saves, and checks after
# every kill that each slot file and the system file are whole (the SaveKill check of the
# integration tests with a count of its own).
#   tests/long/save-kill.sh N      (uses the normal build in build/)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
N=${1:?usage: tests/long/save-kill.sh N}
cmake --build "$ROOT/build" -j4 --target varo_tests_integration varo-headless varo-tool
SAVE_KILL_COUNT=$N "$ROOT/build/tests/varo_tests_integration" --gtest_filter='SaveKill.*'
