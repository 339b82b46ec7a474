#!/usr/bin/env bash
# Checks that every C++ source of the project is laid out as .clang-format says; lists the files
# that are not (clang-format -i FILE puts one right). Exit status 1 when any is not.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$format" ] || { echo "check-format: clang-format is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
bad=()
while IFS= read -r -d '' f; do
  "$format" --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(git ls-files -z -- '*.cpp' '*.h')
if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: not laid out as .clang-format says (clang-format -i puts them right):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check-format: $(git ls-files -- '*.cpp' '*.h' | wc -l) files laid out as .clang-format says" >&2
