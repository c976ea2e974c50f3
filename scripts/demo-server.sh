#!/usr/bin/env bash
# A small FTP server on loopback with sample files, for trying Vantreo at once. With --tls it
# offers AUTH TLS with a self-signed certificate made for the occasion.
set -euo pipefail
port="${VANTREO_DEMO_PORT:-2121}"
tls=0
for arg in "$@"; do
  case "$arg" in
    --tls) tls=1 ;;
    *) echo "usage: $0 [--tls]" >&2; exit 2 ;;
  esac
done
root="$(mktemp -d /tmp/vantreo-demo.XXXXXX)"
keys="$(mktemp -d /tmp/vantreo-demo-keys.XXXXXX)"
mkdir -p "$root/docs/old" "$root/pictures" "$root/upload"
printf 'Welcome to the Vantreo demo server.\r\nDouble-click a folder to open it.\r\n' > "$root/readme.txt"
printf 'Notes from an older day.\n' > "$root/docs/old/notes.txt"
printf 'A plan, in short.\n' > "$root/docs/plan.txt"
head -c 65536 /dev/urandom > "$root/pictures/random.bin"
cat <<MSG
Demo FTP server on 127.0.0.1:$port serving sample files.
  FTP Server Adress: 127.0.0.1:$port
  User Name:         demo
  Password:          demo
MSG
if [ "$tls" -eq 1 ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$keys/demo.key" -out "$keys/demo.crt" 2>/dev/null
  echo "It offers TLS with a self-signed certificate; SHA-256 fingerprint:"
  echo "  $(openssl x509 -noout -fingerprint -sha256 -in "$keys/demo.crt" | cut -d= -f2)"
  /usr/bin/python3 - "$port" "$root" "$keys/demo.crt" "$keys/demo.key" >/dev/null 2>&1 <<'PY' &
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_FTPHandler
from pyftpdlib.servers import FTPServer
port, root, certificate, key = sys.argv[1:5]
authorizer = DummyAuthorizer()
authorizer.add_user("demo", "demo", root, perm="elradfmwMT")
TLS_FTPHandler.authorizer = authorizer
TLS_FTPHandler.certfile = certificate
TLS_FTPHandler.keyfile = key
TLS_FTPHandler.passive_ports = list(range(30100, 30200))
FTPServer(("127.0.0.1", int(port)), TLS_FTPHandler).serve_forever()
PY
else
  /usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$port" -w -d "$root" -u demo -P demo \
    -r 30100-30199 >/dev/null 2>&1 &
fi
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -rf "$root" "$keys"' EXIT
trap 'exit 0' TERM INT
wait "$server"
