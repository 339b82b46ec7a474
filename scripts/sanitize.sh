#!/usr/bin/env bash
# Builds the whole project with clang under AddressSanitizer and UndefinedBehaviorSanitizer (and
# libFuzzer's coverage, so the fuzz targets come with it) in build-sanitize/ (or
# $VELA_SANITIZE_DIR), and runs every test there. Any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${VELA_SANITIZE_DIR:-build-sanitize}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g" \
  -DCMAKE_C_FLAGS_SANITIZE="-O1 -g" -DVELA_SANITIZE=ON -DVELA_FUZZ=ON -DVELA_BUILD_BENCH=OFF \
  -DVELA_WERROR=${VELA_WERROR:-OFF} >/dev/null
cmake --build "$build" -j "${VELA_JOBS:-2}"
# The private PostgreSQL server runs without the sanitizers' settings; the tests with them.
./scripts/with-postgres.sh "$build" bash -c \
  'source scripts/sanitizer-env.sh && exec ctest --test-dir "$1" --output-on-failure -j 2' _ "$build"
