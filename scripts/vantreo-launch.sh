#!/usr/bin/env bash
# Starts Vantreo in its per-user folder, which holds the tree pictures and the saved login,
# so that the files of different users (and of the source tree) never mix.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
binary="${VANTREO_BINARY:-$here/vantreo}"
pictures="${VANTREO_PICTURES:-$here/../share/vantreo}"
data="${XDG_DATA_HOME:-$HOME/.local/share}/vantreo"
work="$data/home"

# A folder of the user's own, mode 700, not a link: only then may it hold our runtime files.
private_folder() {
  [ -d "$1" ] && [ ! -L "$1" ] && [ "$(stat -c '%u %a' "$1")" = "$(id -u) 700" ]
}

# Qt warns on every start without a runtime folder, as under a root shell or a bare session.
# The one in $TMPDIR (or /tmp) is made with mode 700 and used only while it is the user's alone:
# anyone can make a folder of that name there first. Else one in the user's data folder serves.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime="${TMPDIR:-/tmp}/vantreo-runtime-$(id -u)"
  mkdir -m 700 "$runtime" 2>/dev/null || true
  if ! private_folder "$runtime"; then
    runtime="$data/runtime"
    mkdir -p "$runtime"
    chmod 700 "$runtime"
  fi
  if private_folder "$runtime"; then
    export XDG_RUNTIME_DIR="$runtime"
  fi
fi

mkdir -p "$work"
chmod 700 "$work"
for picture in open.bmp closed.bmp leaf.bmp root.bmp; do
  [ -f "$work/$picture" ] || cp "$pictures/$picture" "$work/$picture"
done
cd "$work"
exec "$binary" "$@"
