#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (those of the PostgreSQL driver against a
# private server that scripts/with-postgres.sh starts).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# The whole suite beside a private PostgreSQL server, stopped and removed whatever the outcome.
./scripts/with-postgres.sh "${VELA_BUILD_DIR:-build}" \
  ctest --test-dir "${VELA_BUILD_DIR:-build}" --output-on-failure -j 2
