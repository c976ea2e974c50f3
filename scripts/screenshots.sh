#!/usr/bin/env bash
# Takes the user guide's screenshots of the real window under Xvfb: the login panel at start-up,
# the tree after connecting to the demo server and opening a folder, the tree's context menu and
# the local file list's.
# Usage: scripts/screenshots.sh [OUTPUT_FOLDER]   (default: docs/images)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$top/docs/images}"
build="${VANTREO_BUILD_DIR:-$top/build}"
mkdir -p "$out"
"$top/scripts/install-deps.sh"
[ -x "$build/vantreo" ] || VANTREO_TARGET=vantreo "$top/scripts/build.sh" -DVANTREO_TESTS=OFF

pids=()
scratch="$(mktemp -d /tmp/vantreo-screenshots.XXXXXX)"
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$scratch"' EXIT
# A home with a few files, so that the local lists show what a user's would.
home="$scratch/home"
mkdir -p "$home/Documents" "$home/Pictures"
printf 'Things to send.\n' >"$home/notes.txt"
printf 'Quarter, in short.\n' >"$home/report.txt"

Xvfb :78 -screen 0 800x400x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=:78
VANTREO_DEMO_PORT=2199 "$top/scripts/demo-server.sh" >/dev/null &
pids+=($!)
sleep 1
HOME="$home" XDG_DATA_HOME="$scratch/data" VANTREO_BINARY="$build/vantreo" \
  VANTREO_PICTURES="$top/assets" "$top/scripts/vantreo-launch.sh" >/dev/null 2>&1 &
pids+=($!)

window=""
for _ in $(seq 50); do
  window="$(xdotool search --name '^Vantreo$' 2>/dev/null | head -n 1)" && [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "the window did not show" >&2; exit 1; }
sleep 0.5

# The screen, cropped to what is on it (the window and any menu open over its edge) by trimming
# the black around it; -strip leaves out the time and other metadata, which only make the
# pictures larger.
shoot() {
  import -window root png:- |
    convert - -bordercolor black -border 1 -trim +repage -strip "$out/$1"
}
click() { xdotool mousemove --window "$window" "$1" "$2" click "${3:-1}"; }
type_into() { click "$1" "$2"; xdotool type --delay 20 "$3"; }

shoot startup.png
type_into 296 36 "127.0.0.1:2199"
type_into 296 68 "demo"
type_into 296 100 "demo"
click 144 208
sleep 1
# The demo server's "pictures" folder, second below the server's node.
xdotool mousemove --window "$window" 100 60 click --repeat 2 --delay 80 1
sleep 0.5
shoot connected.png

# The "docs" folder's menu.
click 110 115 3
sleep 0.5
shoot tree-menu.png
xdotool key Escape
sleep 0.3

# The menu of the first file in the local file list.
click 410 50 3
sleep 0.5
shoot local-menu.png
xdotool key Escape
echo "screenshots in $out"
