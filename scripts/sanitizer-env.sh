# The sanitizers' settings for the sanitizer build's programs (sourced by the scripts that run them).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Leak checking on; suppressions only for leaks inside third-party libraries.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# libgomp (OpenMP, which Qt's image code brings) allocates at load and frees at unload; the
# package library takes it along when a test unloads it, and the leak checker, which runs after,
# then sees the allocation with its module gone. Loaded at start, it stays to the end.
if gomp=$(ldconfig -p 2>/dev/null | awk '/libgomp\.so\.1 / {print $NF; exit}') && [ -n "$gomp" ]; then
  export LD_PRELOAD=$gomp${LD_PRELOAD:+:$LD_PRELOAD}
fi
export QT_QPA_PLATFORM=offscreen
