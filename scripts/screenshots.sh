#!/usr/bin/env bash
# Takes screenshots of the real window under Xvfb: at start-up, and after connecting to the
# demo server and opening a folder. Usage: scripts/screenshots.sh [OUTPUT_FOLDER]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$top/build/screenshots}"
build="${VANTREO_BUILD_DIR:-$top/build}"
mkdir -p "$out"
"$top/scripts/install-deps.sh"
[ -x "$build/vantreo" ] || "$top/scripts/build.sh"

pids=()
home="$(mktemp -d)"
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$home"' EXIT
Xvfb :78 -screen 0 800x400x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=:78
VANTREO_DEMO_PORT=2199 "$top/scripts/demo-server.sh" >/dev/null &
pids+=($!)
sleep 1
HOME="$home" XDG_DATA_HOME="$home/data" VANTREO_BINARY="$build/vantreo" \
  VANTREO_PICTURES="$top/assets" "$top/scripts/vantreo-launch.sh" >/dev/null 2>&1 &
pids+=($!)

window=""
for _ in $(seq 50); do
  window="$(xdotool search --name '^Vantreo$' 2>/dev/null | head -n 1)" && [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "the window did not show" >&2; exit 1; }
sleep 0.5
import -window root "$out/startup.png"

click() { xdotool mousemove --window "$window" "$1" "$2" click "${3:-1}"; }
type_into() { click "$1" "$2"; xdotool type --delay 20 "$3"; }
type_into 296 36 "127.0.0.1:2199"
type_into 296 68 "demo"
type_into 296 100 "demo"
click 144 208
sleep 1
xdotool mousemove --window "$window" 100 60 click --repeat 2 --delay 80 1
sleep 0.5
import -window root "$out/connected.png"
echo "screenshots in $out"
