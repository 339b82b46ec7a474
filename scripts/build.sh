#!/usr/bin/env bash
# Configures and builds the project in build/ (or $VELA_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELA_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=${VELA_BUILD_TYPE:-RelWithDebInfo} -DVELA_WERROR=${VELA_WERROR:-OFF} >/dev/null
cmake --build "$build" -j "${VELA_JOBS:-2}"
