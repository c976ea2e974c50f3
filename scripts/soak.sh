#!/usr/bin/env bash
# Builds into build-soak and runs the soak test (label "soak", left out of scripts/test.sh):
# CYCLES connect, list, get, disconnect cycles per server, printing open files and memory.
# Usage: scripts/soak.sh [CYCLES]   (default 1000)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTREO_BUILD_DIR:-$top/build}-soak"
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)" --target vantreo_soak_tests
cd "$build"
VANTREO_SOAK_CYCLES="${1:-1000}" ctest -L soak --output-on-failure --verbose
