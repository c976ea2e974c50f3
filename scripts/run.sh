#!/usr/bin/env bash
# Installs what is missing, builds, and opens Vantreo. Unless --no-demo is given it also starts
# a small FTP server on loopback with sample files, and stops it when the window closes; with
# --tls that server offers TLS with a self-signed certificate.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
demo=1
demo_args=()
for arg in "$@"; do
  case "$arg" in
    --no-demo) demo=0 ;;
    --tls) demo_args=(--tls) ;;
    *) echo "usage: $0 [--no-demo] [--tls]" >&2; exit 2 ;;
  esac
done
# The program alone: its tests and tools are the test command's to build.
"$top/scripts/install-deps.sh" --program
VANTREO_TARGET=vantreo "$top/scripts/build.sh" -DVANTREO_TESTS=OFF
build="${VANTREO_BUILD_DIR:-$top/build}"

cleanup=()
trap 'for pid in "${cleanup[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting a virtual one (Xvfb :77); nothing will be visible." >&2
  Xvfb :77 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  cleanup+=($!)
  export DISPLAY=:77
  sleep 1
fi

if [ "$demo" -eq 1 ]; then
  "$top/scripts/demo-server.sh" "${demo_args[@]}" &
  cleanup+=($!)
  sleep 1
fi

VANTREO_BINARY="$build/vantreo" VANTREO_PICTURES="$top/assets" "$top/scripts/vantreo-launch.sh"
