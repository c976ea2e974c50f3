#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with ctest (the soak test aside); then the
# same tests built with AddressSanitizer and UndefinedBehaviorSanitizer, and a minute per fuzzer.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" -DVANTREO_TESTS=ON
cd "${VANTREO_BUILD_DIR:-$top/build}"
ctest --output-on-failure -j"$(nproc)" -LE soak "$@"
"$top/scripts/test-sanitized.sh"
"$top/scripts/fuzz.sh" 60
