#!/usr/bin/env bash
# Checks that docs/form-reference.md is what vela-palette --reference writes from the classes of
# the build in build/ (or $VELA_BUILD_DIR); shows the difference and how to make the file again
# when it is not. Exit status 1 then.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${VELA_BUILD_DIR:-build}/bin/vela-palette
[ -x "$tool" ] || { echo "check-reference: $tool is missing (./scripts/build.sh builds it)" >&2; exit 1; }
made=$(mktemp)
trap 'rm -f "$made"' EXIT
"$tool" --reference >"$made"
if ! diff -u docs/form-reference.md "$made" >&2; then
  echo "check-reference: docs/form-reference.md is not what the classes say; make it again with" >&2
  echo "  $tool --reference docs/form-reference.md" >&2
  exit 1
fi
echo "check-reference: docs/form-reference.md is what the classes say" >&2
