#!/usr/bin/env bash
# Checks Vela as other programs use it, from the build in build/ (or $VELA_BUILD_DIR; built when
# missing):
#  1. installs it into a temporary prefix and checks what was installed: no header that is
#     private or includes Qt or SQLite, every library with its SONAME, no RUNPATH but relative
#     ones, the API under namespace vela;
#  2. builds each example of examples/ against the installed package (find_package), runs it and
#     checks its PDF (page count, "Page : i / N" on every page) and PNG pages;
#  3. compiles and runs a one-file program with `pkg-config --cflags --libs vela`, every
#     installed header included;
#  4. builds both examples once more with the source tree as part of their build
#     (add_subdirectory; only the libraries and the tool they use are built, in build-examples/
#     or $VELA_EXAMPLES_DIR, kept for the next run), runs and checks them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VELA_BUILD_DIR:-build}
jobs=${VELA_JOBS:-2}
start=$SECONDS
[ -f "$build/CMakeCache.txt" ] || ./scripts/build.sh
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d "${TMPDIR:-/tmp}/vela-examples.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then  # Qt's own folder for the programs run here
  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
prefix=$work/prefix
fail() {
  echo "examples: $*" >&2
  exit 1
}
step() { echo "examples: $* ($((SECONDS - start)) s)" >&2; }
# Runs a command with its output kept in a log, shown when it fails.
quiet() {
  "$@" >"$work/log" 2>&1 || {
    cat "$work/log" >&2
    fail "failed: $*"
  }
}

# ---- 1. the installed tree ------------------------------------------------------------------
quiet cmake --build "$build" -j "$jobs"
quiet cmake --install "$build" --prefix "$prefix"
step "installed into $prefix"
config=$(cd "$prefix" && find . -path '*/cmake/Vela/VelaConfig.cmake' | head -1)
[ -n "$config" ] || fail "no VelaConfig.cmake under $prefix"
libdir=${config#./}
libdir=${libdir%/cmake/Vela/VelaConfig.cmake}
for f in include/vela/UVelaLabel.h include/vela/RenderReport.h "$libdir/cmake/Vela/VelaConfigVersion.cmake" \
  "$libdir/pkgconfig/vela.pc" "$libdir/pkgconfig/vela-forms.pc" bin/vela-render bin/vela-palette bin/vela-designer \
  bin/make-employee-db share/doc/vela/README.md share/doc/vela/docs/architecture.md; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
private=$(cd "$prefix/include/vela" && ls | grep 'Qt\.h$' || true)
[ -z "$private" ] || fail "private headers installed: $private"
if grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]+|Qt[A-Za-z]+/[^>"]*|sqlite3[a-z]*\.h)[>"]' \
  "$prefix"/include/vela/*.h; then
  fail "installed headers include Qt or SQLite (above)"
fi
libs=("$prefix/$libdir"/lib*.so)
[ ${#libs[@]} -eq 7 ] || fail "expected the 7 libraries, found: ${libs[*]##*/}"
major=$(sed -n 's/^project(Vela VERSION \([0-9]*\)\..*/\1/p' CMakeLists.txt)
for f in "${libs[@]}" "$prefix"/bin/*; do
  readelf -h "$f" >/dev/null 2>&1 || continue
  real=$(readlink -f "$f")
  if [[ $f == *.so ]]; then
    soname=$(readelf -d "$real" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    [ "$soname" = "$(basename "$f").$major" ] || fail "$f: SONAME '$soname', not $(basename "$f").$major"
    [ -e "$prefix/$libdir/$soname" ] || fail "$f: no link $soname"
  fi
  runpath=$(readelf -d "$real" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  IFS=: read -ra entries <<<"$runpath"
  for e in "${entries[@]}"; do
    [[ $e == '$ORIGIN'* ]] || fail "$real: RUNPATH entry '$e' (only \$ORIGIN-relative ones belong in installed files)"
  done
done
# The API lies in namespace vela: a library exports no other global symbol than the package's C
# entry points and the linker's own, and nothing named like a class (T or E and a capital) lies
# outside the namespace. Weak symbols are template instantiations of the toolchain's or Qt's.
for f in "${libs[@]}"; do
  symbols=$(nm -DC --defined-only "$(readlink -f "$f")" | cut -d' ' -f2-)
  strong=$(echo "$symbols" | awk '$1 ~ /^[TDBRGS]$/ { $1 = ""; print substr($0, 2) }' |
    grep -vE '^((typeinfo|typeinfo name|vtable|VTT|guard variable|construction vtable) for )?vela::' |
    grep -vxE 'VelaPackageIdentity|VelaPackageRegister|_init|_fini|_edata|_end|__bss_start' || true)
  [ -z "$strong" ] || fail "$f exports symbols outside namespace vela: $(echo "$strong" | head -5)"
  classlike=$(echo "$symbols" | cut -d' ' -f2- | grep -E '^((typeinfo|typeinfo name|vtable|VTT|guard variable) for )?[TE][A-Z]' || true)
  [ -z "$classlike" ] || fail "$f exports class-like names outside namespace vela: $(echo "$classlike" | head -5)"
done
step "the installed tree checked: headers, SONAMEs, RUNPATHs, symbols"

# ---- checks of the examples' output ---------------------------------------------------------
# check_pdf PDF PAGES [TEXT_ON_PAGE_1]: the page count, "Page : i / PAGES" on each page i.
check_pdf() {
  local pdf=$1 want=$2 first=${3:-}
  [ -f "$pdf" ] || fail "$pdf was not written"
  local pages
  pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
  [ "$pages" = "$want" ] || fail "$pdf: $pages pages, expected $want"
  for ((i = 1; i <= pages; ++i)); do
    pdftotext -f "$i" -l "$i" "$pdf" - | grep -qF "Page : $i / $pages" || fail "$pdf: page $i does not show 'Page : $i / $pages'"
  done
  if [ -n "$first" ]; then
    pdftotext -f 1 -l 1 "$pdf" - | grep -qF "$first" || fail "$pdf: page 1 does not show '$first'"
  fi
}
# run_examples DIR: runs the examples built in DIR/render-form and DIR/report-in-code.
run_examples() {
  local dir=$1
  (cd "$dir/render-form" && ./render-form >/dev/null) || fail "render-form failed"
  check_pdf "$dir/render-form/page-total.pdf" 2
  mkdir -p "$dir/report-in-code/out"
  "$dir/report-in-code/report-in-code" "$dir/report-in-code/out" >/dev/null || fail "report-in-code failed"
  check_pdf "$dir/report-in-code/out/parts.pdf" 2 "Parts by category"
  local png
  png=$(ls "$dir/report-in-code/out/parts-png" | tr '\n' ' ')
  [ "$png" = "page-001.png page-002.png " ] || fail "report-in-code wrote PNG files: $png"
}

# ---- 2. the examples against the installed package -------------------------------------------
for example in render-form report-in-code; do
  quiet cmake -S "examples/$example" -B "$work/installed/$example" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror"
  quiet cmake --build "$work/installed/$example" -j "$jobs"
done
run_examples "$work/installed"
step "the examples built against the installed package and checked"

# ---- 3. pkg-config -----------------------------------------------------------------------------
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
{
  for h in "$prefix"/include/vela/*.h; do echo "#include <vela/$(basename "$h")>"; done
  cat <<'EOF'
#include <iostream>
int main()
{
    vela::TComponent Owner(nullptr);
    auto* Report = new vela::TQuickRepVela(&Owner);
    auto* Header = new vela::TQRBand(&Owner);
    Header->SetParent(Report);
    Header->SetBandType(vela::rbPageHeader);
    Header->SetBounds(0, 0, 718, 30);
    auto* Label = new vela::TVelaSysPage(&Owner);
    Label->SetParent(Header);
    Label->SetBounds(0, 0, 200, 20);
    Label->SetCaption("Page : (Page) / (Pages)");
    Report->SetOptions(vela::TSetValue{1u << vela::FirstPageHeader});
    vela::TRenderOptions Options;
    Options.PdfFile = "pkg-config.pdf";
    std::cout << vela::RenderReport(*Report, Options).PageCount << "\n";
}
EOF
} >"$work/pkg-config.cpp"
# shellcheck disable=SC2046
g++ -std=c++20 -Wall -Wextra -Wpedantic -Werror "$work/pkg-config.cpp" -o "$work/pkg-config" $(pkg-config --cflags --libs vela) ||
  fail "the one-file program does not build with pkg-config --cflags --libs vela"
(cd "$work" && LD_LIBRARY_PATH=$prefix/$libdir ./pkg-config >/dev/null) || fail "the pkg-config program failed"
check_pdf "$work/pkg-config.pdf" 1
pkg-config --libs vela-forms | grep -q -- '-lvela_forms' || fail "pkg-config --libs vela-forms lacks -lvela_forms"
step "pkg-config checked"

# ---- 4. the examples with Vela's source tree in their build -----------------------------------
sub=${VELA_EXAMPLES_DIR:-build-examples}
quiet cmake -S examples -B "$sub" -DCMAKE_BUILD_TYPE=Release -DVELA_WERROR=ON
quiet cmake --build "$sub" -j "$jobs"
run_examples "$sub"
for t in vela_forms vela-render test_rtl Test; do
  [ -z "$(find "$sub" -name "$t" -o -name "lib$t.so")" ] || fail "$sub: $t was built, though the examples do not use it"
done
step "the examples built with the source tree (add_subdirectory) and checked"
echo "examples: done in $((SECONDS - start)) s" >&2
