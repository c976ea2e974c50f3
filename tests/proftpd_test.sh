#!/usr/bin/env bash
# Runs tests meant for any server against proftpd with mod_digest, which names only the bytes
# after a REST in its 150 reply and offers HASH, XSHA256, XSHA1 and XMD5. The server runs on a
# free loopback port with a user of its own, and stops with the script.
# Usage: proftpd_test.sh INTEGRATION_TESTS GTEST_FILTER
set -euo pipefail
tests="$1"
filter="$2"
skip() { echo "SKIP: $*"; exit 77; }

server=""
for candidate in "$(command -v proftpd || true)" /usr/sbin/proftpd \
  /opt/vantreo-test-servers/usr/sbin/proftpd; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then server="$candidate"; break; fi
done
[ -n "$server" ] || skip "no proftpd (scripts/install-deps.sh unpacks it)"
modules="$(dirname "$server")/../lib/proftpd"
[ -f "$modules/mod_digest.so" ] || skip "no mod_digest beside $server"
[ "$(id -u)" -eq 0 ] || skip "proftpd's own users need it started as root"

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
chown nobody:nogroup "$served"
password="$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
echo "vantreo:$(openssl passwd -1 "$password"):65534:65534::$served:/bin/false" >"$scratch/users"
chmod 0600 "$scratch/users"

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
cat >"$scratch/proftpd.conf" <<EOF
ServerType standalone
DefaultServer on
Port $port
DefaultAddress 127.0.0.1
UseIPv6 off
User nobody
Group nogroup
PidFile $scratch/pid
ScoreboardFile $scratch/scoreboard
DelayTable none
WtmpLog off
UseReverseDNS off
ModulePath $modules
LoadModule mod_digest.c
AuthUserFile $scratch/users
AuthOrder mod_auth_file.c
RequireValidShell off
DefaultRoot ~
AllowOverwrite on
DigestEngine on
EOF
"$server" -n -q -c "$scratch/proftpd.conf" >"$scratch/log" 2>&1 &
pid=$!
for _ in $(seq 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  sleep 0.1
done

VANTREO_TEST_FTP="ftp://vantreo:$password@127.0.0.1:$port/" VANTREO_TEST_FTP_CHECKSUM=1 \
  "$tests" --gtest_filter="$filter"
