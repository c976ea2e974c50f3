#!/bin/sh
# Runs a command in a private D-Bus session with GNOME Keyring's Secret Service, unlocked with a
# test password, in a throw-away home: the user's own keyring is never touched.
set -eu

if [ -z "${VANTREO_KEYRING_SESSION:-}" ]; then
  exec dbus-run-session -- env VANTREO_KEYRING_SESSION=1 "$0" "$@"
fi

home=$(mktemp -d "${TMPDIR:-/tmp}/vantreo-keyring.XXXXXX")
keyring_pid=
cleanup() {
  [ -n "$keyring_pid" ] && kill -CONT "$keyring_pid" 2>/dev/null && kill "$keyring_pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
mkdir -m 0700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
export XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
export VANTREO_TEST_KEYRING_PASSWORD=vantreo-test

# --unlock reads the password from standard input and creates the login keyring with it.
printf %s "$VANTREO_TEST_KEYRING_PASSWORD" |
  gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null

bus_call() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    "org.freedesktop.DBus.$1" string:org.freedesktop.secrets 2>/dev/null
}
# The name must be ours before the first call, or the bus would start a second, locked keyring.
tries=0
until bus_call NameHasOwner | grep -q true; do
  tries=$((tries + 1))
  [ "$tries" -lt 100 ] || { echo "gnome-keyring-daemon did not take the Secret Service name" >&2; exit 1; }
  sleep 0.05
done
keyring_pid=$(bus_call GetConnectionUnixProcessID | awk '{print $NF}')

status=0
"$@" || status=$?
exit "$status"
