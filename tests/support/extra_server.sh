# Sourced by the scripts that run the tests meant for any server against a server of another
# make (pure_ftpd_test.sh, proftpd_test.sh): finding the server, a scratch folder that goes with
# the script, a free loopback port, and waiting for the server to listen.
skip() { echo "SKIP: $*"; exit 77; }

# The first executable of NAME on the PATH, in /usr/sbin or where scripts/install-deps.sh
# unpacks it (Debian lets only one FTP server be installed); empty when there is none.
find_server() {
  local candidate
  for candidate in "$(command -v "$1" || true)" "/usr/sbin/$1" \
    "/opt/vantreo-test-servers/usr/sbin/$1"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then echo "$candidate"; return; fi
  done
}

# Sets $scratch (the server's files), $served (the folder it serves, owned by nobody), a fresh
# $password and a free loopback $port; the server whose pid is put in $pid is stopped, and the
# scratch folder removed, when the script ends.
prepare_scratch() {
  scratch="$(mktemp -d)"
  pid=""
  trap stop_server EXIT
  chmod 0755 "$scratch"
  served="$scratch/served"
  mkdir "$served"
  chown nobody:nogroup "$served"
  password="$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
}

stop_server() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}

# Waits up to ten seconds for the server to take connections on $port.
wait_for_port() {
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return; fi
    sleep 0.1
  done
}
