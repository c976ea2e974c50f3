#!/usr/bin/env bash
# Starts Vantreo in its per-user folder, which holds the tree pictures and the saved login,
# so that the files of different users (and of the source tree) never mix.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
binary="${VANTREO_BINARY:-$here/vantreo}"
pictures="${VANTREO_PICTURES:-$here/../share/vantreo}"
work="${XDG_DATA_HOME:-$HOME/.local/share}/vantreo/home"
mkdir -p "$work"
chmod 700 "$work"
for picture in open.bmp closed.bmp leaf.bmp root.bmp; do
  [ -f "$work/$picture" ] || cp "$pictures/$picture" "$work/$picture"
done
cd "$work"
exec "$binary" "$@"
