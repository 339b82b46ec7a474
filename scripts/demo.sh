#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
build=${VELA_BUILD_DIR:-build}
echo "Built. The host layer's run-time library is in $build/lib; running its tests:"
"$build/bin/test_rtl" --gtest_brief=1
