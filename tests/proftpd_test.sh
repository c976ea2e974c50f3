#!/usr/bin/env bash
# Runs tests meant for any server against proftpd with mod_digest, which names only the bytes
# after a REST in its 150 reply and offers HASH, XSHA256, XSHA1 and XMD5. The server runs on a
# free loopback port with a user of its own, and stops with the script.
# Usage: proftpd_test.sh INTEGRATION_TESTS GTEST_FILTER
set -euo pipefail
tests="$1"
filter="$2"
. "$(dirname "$0")/support/extra_server.sh"

server="$(find_server proftpd)"
[ -n "$server" ] || skip "no proftpd (scripts/install-deps.sh unpacks it)"
modules="$(dirname "$server")/../lib/proftpd"
[ -f "$modules/mod_digest.so" ] || skip "no mod_digest beside $server"
[ "$(id -u)" -eq 0 ] || skip "proftpd's own users need it started as root"
prepare_scratch

echo "vantreo:$(openssl passwd -1 "$password"):65534:65534::$served:/bin/false" >"$scratch/users"
chmod 0600 "$scratch/users"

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
wait_for_port

VANTREO_TEST_FTP="ftp://vantreo:$password@127.0.0.1:$port/" VANTREO_TEST_FTP_CHECKSUM=1 \
  "$tests" --gtest_filter="$filter"
