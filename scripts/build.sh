#!/usr/bin/env bash
# Configures and builds Vantreo and its tests into build/ (warnings are errors in CI).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTREO_BUILD_DIR:-$top/build}"
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S "$top" -B "$build" -G Ninja -DVANTREO_WERROR="$werror" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
