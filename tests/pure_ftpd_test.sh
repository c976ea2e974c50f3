#!/usr/bin/env bash
# Runs the tests meant for any server against pure-ftpd, a server with habits of its own (it
# turns a name's trailing space into "_", and in ASCII mode adds a CR to every line end, even one
# that has one). The server runs on a free loopback port with a virtual user of its own, and stops
# with the script.
# Usage: pure_ftpd_test.sh INTEGRATION_TESTS GTEST_FILTER
set -euo pipefail
tests="$1"
filter="$2"
. "$(dirname "$0")/support/extra_server.sh"

server="$(find_server pure-ftpd)"
[ -n "$server" ] || skip "no pure-ftpd (scripts/install-deps.sh unpacks it)"
passwords="$(dirname "$server")/../bin/pure-pw"
[ -x "$passwords" ] || passwords="$(command -v pure-pw || true)"
[ -x "$passwords" ] || skip "no pure-pw beside $server"
[ "$(id -u)" -eq 0 ] || skip "pure-ftpd's virtual users need it started as root"
prepare_scratch

# The user's files belong to nobody, which pure-ftpd lets log in (its uid is above the least).
printf '%s\n%s\n' "$password" "$password" |
  "$passwords" useradd vantreo -u nobody -g nogroup -d "$served" -f "$scratch/users" >/dev/null
# pure-pw hashes with a slow default, which costs seconds at every log-in: a SHA-512 crypt hash
# takes milliseconds, and pure-ftpd reads it the same way.
hash="$(openssl passwd -6 "$password")"
awk -v hash="$hash" 'BEGIN { FS = OFS = ":" } { $2 = hash; print }' "$scratch/users" \
  >"$scratch/users.new"
mv "$scratch/users.new" "$scratch/users"
"$passwords" mkdb "$scratch/users.pdb" -f "$scratch/users" >/dev/null

"$server" -S "127.0.0.1,$port" -l "puredb:$scratch/users.pdb" -E -H -4 -p 40000:40999 \
  -g "$scratch/pid" >"$scratch/log" 2>&1 &
pid=$!
wait_for_port

VANTREO_TEST_FTP="ftp://vantreo:$password@127.0.0.1:$port/" "$tests" --gtest_filter="$filter"
