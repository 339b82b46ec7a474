#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demonstration need, when missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev
  libsqlite3-dev sqlite3
  libpq-dev postgresql
  # Latin, Greek, Cyrillic (Liberation); Hebrew, Arabic (DejaVu); Chinese, Japanese, Hangul
  # (Droid Sans Fallback, 7.3 MB); monochrome emoji and symbols (Symbola, 3.1 MB)
  fonts-liberation fonts-dejavu-core fonts-droid-fallback fonts-symbola fontconfig
  libgtest-dev googletest libbenchmark-dev
  poppler-utils qpdf librsvg2-bin valgrind
  libharfbuzz-dev libdeflate-dev libzint-dev
  zbar-tools dmtx-utils
  clang llvm libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
