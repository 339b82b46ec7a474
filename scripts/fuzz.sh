#!/usr/bin/env bash
# Runs each fuzz target of tests/fuzz for SECONDS (default 60) under the sanitizers, from the
# sanitizer build (scripts/sanitize.sh makes it; this script builds what is missing).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# Each target starts from its seeds (tests/fuzz/seeds/TARGET, or the project's forms for the
# targets that read forms) and its regression corpus (tests/fuzz/regressions/TARGET), and keeps
# what it learns in build-sanitize/fuzz/corpus/TARGET for the next run. An input that breaks a
# target is kept in build-sanitize/fuzz/artifacts/TARGET/ and fails the run: once the fault is
# mended, put the input in tests/fuzz/regressions/TARGET/ so that every test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(form_reader expression format render)
build=${VELA_SANITIZE_DIR:-build-sanitize}
if [ ! -f "$build/CMakeCache.txt" ]; then
  ./scripts/install-deps.sh
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g" \
    -DCMAKE_C_FLAGS_SANITIZE="-O1 -g" -DVELA_SANITIZE=ON -DVELA_FUZZ=ON -DVELA_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "${VELA_JOBS:-2}" --target $(printf 'vela-fuzz-%s ' "${targets[@]}") >/dev/null
source scripts/sanitizer-env.sh

failed=()
for t in "${targets[@]}"; do
  corpus=$build/fuzz/corpus/$t
  artifacts=$build/fuzz/artifacts/$t
  mkdir -p "$corpus" "$artifacts"
  dict=
  case $t in
    form_reader|render) seeds=$(find demo bench tests -name '*.dfm'); dict=tests/fuzz/form.dict ;;
    expression) seeds=$(find tests/fuzz/seeds/$t -type f); dict=tests/fuzz/expression.dict ;;
    *) seeds=$(find tests/fuzz/seeds/$t -type f) ;;
  esac
  for f in $seeds $(find tests/fuzz/regressions/$t -type f ! -name '.*'); do
    cp -f "$f" "$corpus/seed-$(echo "$f" | tr '/' '_')"
  done
  log=$build/fuzz/$t.log
  echo "fuzz: $t for ${seconds} s" >&2
  status=0
  "$build/bin/vela-fuzz-$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 ${dict:+-dict=$dict} -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  if [ $status -ne 0 ]; then
    echo "fuzz: $t FAILED after ${runs:-?} executions; the input is in $artifacts/, the log in $log" >&2
    grep -E 'ERROR|fuzz check failed|runtime error|SUMMARY' "$log" | head -5 >&2 || true
    failed+=("$t")
  else
    echo "fuzz: $t: ${runs:-?} executions in ${seconds} s, no finding" >&2
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzz: findings in: ${failed[*]}" >&2; exit 1; }
