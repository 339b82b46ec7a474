#!/usr/bin/env bash
# Writes the golden display lists (tests/golden/*.ops) anew: the text form of each sample form's
# pages as the code renders them now. For a change of layout that is meant; review the diff
# (git diff tests/golden) and commit it with the change. Builds the test program first, in build/
# (or $VELA_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELA_BUILD_DIR:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=${VELA_BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$build" -j "${VELA_JOBS:-2}" --target test_tools
VELA_UPDATE_GOLDEN=1 QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bin/test_tools" \
  --gtest_filter='SampleForms/GoldenPages.*' --gtest_brief=1
git status --short -- tests/golden
