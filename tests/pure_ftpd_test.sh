#!/usr/bin/env bash
# Runs the tests meant for any server against pure-ftpd, a server with habits of its own (it
# takes a leading space off a relative argument, and sends every file as it is, whatever TYPE
# says). The server runs on a free loopback port with a virtual user of its own, and stops with
# the script.
# Usage: pure_ftpd_test.sh INTEGRATION_TESTS GTEST_FILTER
set -euo pipefail
tests="$1"
filter="$2"
skip() { echo "SKIP: $*"; exit 77; }

server=""
for candidate in "$(command -v pure-ftpd || true)" /usr/sbin/pure-ftpd \
  /opt/vantreo-test-servers/usr/sbin/pure-ftpd; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then server="$candidate"; break; fi
done
[ -n "$server" ] || skip "no pure-ftpd (scripts/install-deps.sh unpacks it)"
passwords="$(dirname "$server")/../bin/pure-pw"
[ -x "$passwords" ] || passwords="$(command -v pure-pw || true)"
[ -x "$passwords" ] || skip "no pure-pw beside $server"
[ "$(id -u)" -eq 0 ] || skip "pure-ftpd's virtual users need it started as root"

scratch="$(mktemp -d)"
pid=""
stop() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap stop EXIT
chmod 0755 "$scratch"
served="$scratch/served"
mkdir "$served"
# The user's files belong to nobody, which pure-ftpd lets log in (its uid is above the least).
chown nobody:nogroup "$served"
password="$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
printf '%s\n%s\n' "$password" "$password" |
  "$passwords" useradd vantreo -u nobody -g nogroup -d "$served" -f "$scratch/users" >/dev/null
"$passwords" mkdb "$scratch/users.pdb" -f "$scratch/users" >/dev/null

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"$server" -S "127.0.0.1,$port" -l "puredb:$scratch/users.pdb" -E -H -4 -p 40000:40999 \
  -g "$scratch/pid" >"$scratch/log" 2>&1 &
pid=$!
for _ in $(seq 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  sleep 0.1
done

VANTREO_TEST_FTP="ftp://vantreo:$password@127.0.0.1:$port/" "$tests" --gtest_filter="$filter"
