#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each for SECONDS (default 60)
# on a copy of its seed inputs; fails on any crash, hang, leak or broken check.
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${VANTREO_BUILD_DIR:-$top/build}-fuzz"
targets=(listing_parser control_reply login_file)
werror=OFF
[ -n "${CI:-}" ] && werror=ON

"$top/scripts/install-deps.sh"
source "$top/scripts/compiler-cache.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVANTREO_FUZZ=ON \
  -DVANTREO_TESTS=OFF -DVANTREO_WERROR="$werror" "${cache_options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/%/_fuzz}"

# "runs, coverage, features, corpus, exec/s" from libFuzzer's final lines.
figures() {
  local done speed
  done="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$1" | tail -n 1 || true)"
  speed="$(grep -E '^stat::average_exec_per_sec' "$1" | awk '{print $2}' || true)"
  echo "$done" | sed -E 's/^#([0-9]+)[[:space:]]+DONE +cov: ([0-9]+) ft: ([0-9]+) corp: ([^ ]+).*/\1 runs, cov \2, ft \3, corpus \4/' |
    tr -d '\n'
  echo ", ${speed:-?} exec/s"
}

# Crash reports name the source lines when clang's symbolizer is at hand.
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"

work="$(mktemp -d /tmp/vantreo-fuzz.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failed=0
for target in "${targets[@]}"; do
  run="$work/$target"
  findings="$build/findings/$target"
  mkdir -p "$run/corpus" "$run/tmp" "$findings"
  cp "$top/fuzz/corpus/$target/"* "$run/corpus/"
  status=0
  TMPDIR="$run/tmp" "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 \
    -print_final_stats=1 -dict="$top/fuzz/$target.dict" -artifact_prefix="$findings/" \
    "$run/corpus" >"$run/log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    echo "fuzz $target: ok in ${seconds}s: $(figures "$run/log")"
  else
    failed=1
    echo "fuzz $target: FAILED (exit $status); the input is kept in $findings" >&2
    grep -vE '^#[0-9]+[[:space:]]|Uses: |^"|dictionary' "$run/log" | tail -n 60 >&2
  fi
done
exit "$failed"
