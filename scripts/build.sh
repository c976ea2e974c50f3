#!/usr/bin/env bash
# Configures Vantreo into build/ with the CMake options given and builds it (warnings are errors
# in CI): every target, or only VANTREO_TARGET when that is set.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTREO_BUILD_DIR:-$top/build}"
werror=OFF
[ -n "${CI:-}" ] && werror=ON
source "$top/scripts/compiler-cache.sh"
cmake -S "$top" -B "$build" -G Ninja -DVANTREO_WERROR="$werror" "${cache_options[@]}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" ${VANTREO_TARGET:+--target "$VANTREO_TARGET"}
