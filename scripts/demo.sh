#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demonstration: the program Test in a window when
# there is a display; without one, the same stored report (demo/UFQR.dfm), produced through its
# TQuickRepVela, written to PDF and PNG pages in out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
build=${VELA_BUILD_DIR:-build}

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "Starting the demonstration program $build/bin/Test" >&2
  exec "$build/bin/Test"
fi

out=out/demo
mkdir -p "$out"
rm -f "$out"/page-*.png
# The report's form is read without its program's form class: leave out the renderer's notes on that.
"$build/bin/vela-render" demo/UFQR.dfm --data "$build/bin" --pdf "$out/Test report.pdf" --png "$out/" \
  2> >(grep -v ': warning: ' >&2)
echo "No display: the demonstration report was rendered instead of shown."
echo "  PDF: $(pwd)/$out/Test report.pdf"
for f in "$out"/page-*.png; do echo "  PNG: $(pwd)/$f"; done
