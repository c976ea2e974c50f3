#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the installed desktop entry with the
# desktop's own validator, and starts the program by the entry's Exec line, offscreen, with a
# fresh home and no runtime folder: it must run the binary of that prefix, with the pictures of
# that prefix, and Qt must not warn about a missing runtime folder.
# Usage: installed_desktop_entry_test.sh BUILD_DIR
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
program=""
cleanup() {
  if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/vantreo.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
launcher="$(sed -n 's/^Exec=//p' "$entry")"
[ "$launcher" = "$prefix/bin/vantreo-launch" ] || fail "Exec=$launcher, not the launcher in $prefix"

# The program as the desktop would start it, in the environment that case sets up.
start() {
  env -u XDG_RUNTIME_DIR -u VANTREO_BINARY -u VANTREO_PICTURES -u DISPLAY -u WAYLAND_DISPLAY \
    HOME="$home" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp" QT_QPA_PLATFORM=offscreen \
    "$@" timeout 60 "$launcher" 2>"$home/stderr" &
  program=$!
}

# The process that timeout started, once the launcher has replaced itself with the program.
running_binary() {
  local child
  for _ in $(seq 100); do
    child="$(pgrep -P "$program" || true)"
    if [ -n "$child" ] && [ "$(readlink "/proc/$child/exe" || true)" = "$prefix/bin/vantreo" ]; then
      echo "$child"
      return
    fi
    sleep 0.1
  done
  fail "no $prefix/bin/vantreo started; the launcher said: $(cat "$home/stderr")"
}

# Case: what is in the temporary folder beforehand; the runtime folder the program must get.
uid="$(id -u)"
cases=("fresh|tmp/vantreo-runtime-$uid"
       "open-mode|data/vantreo/runtime")
[ "$uid" -eq 0 ] && cases+=("other-user|data/vantreo/runtime")
for case in "${cases[@]}"; do
  name="${case%%|*}"
  home="$scratch/home-$name"
  expected="$home/${case#*|}"
  mkdir -p "$home/tmp"
  squatted="$home/tmp/vantreo-runtime-$uid"
  case "$name" in
    open-mode) mkdir -m 777 "$squatted" ;;
    other-user) mkdir -m 700 "$squatted" && chown 65534:65534 "$squatted" ;;
  esac

  start
  binary="$(running_binary)"
  sleep 2
  kill -0 "$binary" 2>/dev/null || fail "$name: the program ended at start: $(cat "$home/stderr")"
  runtime="$(tr '\0' '\n' <"/proc/$binary/environ" | sed -n 's/^XDG_RUNTIME_DIR=//p')"
  [ "$runtime" = "$expected" ] || fail "$name: runtime folder '$runtime', expected $expected"
  [ "$(stat -c '%u %a' "$runtime")" = "$uid 700" ] || fail "$name: $runtime is not private"
  for picture in open.bmp closed.bmp leaf.bmp root.bmp; do
    cmp -s "$prefix/share/vantreo/$picture" "$home/data/vantreo/home/$picture" ||
      fail "$name: $picture was not copied from $prefix into the per-user folder"
  done
  kill "$program"
  wait "$program" || true
  program=""
  if grep -i 'runtime' "$home/stderr"; then fail "$name: Qt still warns about the runtime folder"; fi
  echo "$name: $prefix/bin/vantreo ran with XDG_RUNTIME_DIR=$runtime"
done

# The program comes up to its first painted frame and ends by itself, successfully.
home="$scratch/home-fresh"
start VANTREO_EXIT_AFTER_SHOW=1
wait "$program" || fail "the program ended with status $? before or after its first paint"
program=""
echo "the program painted its window and ended"
