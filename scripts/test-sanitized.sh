#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan and runs it with ctest, the soak test left out, and the package's too: the package is
# made of the release build. Arguments go to ctest (e.g. -L unit).
# Leaks are reported except the known ones of system libraries (scripts/lsan-suppressions.txt).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTREO_BUILD_DIR:-$top/build}-asan"
werror=OFF
[ -n "${CI:-}" ] && werror=ON

"$top/scripts/install-deps.sh"
# A Debug build keeps assert() and Qt's own Q_ASSERT checks on; -O1 with line tables only builds
# in half the time of -O2 -g and still names the source line in every report. Each source file
# is compiled alone here (the other builds batch them), so none leans on what its neighbours in a
# batch include.
source "$top/scripts/compiler-cache.sh"
cmake -S "$top" -B "$build" -G Ninja -DVANTREO_SANITIZE=ON -DVANTREO_WERROR="$werror" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVANTREO_UNITY_BUILD=OFF \
  "${cache_options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j"$(nproc)" -LE 'soak|package' "$@"
