#!/usr/bin/env bash
# A small FTP server on loopback with sample files, for trying Vantreo at once.
set -euo pipefail
port="${VANTREO_DEMO_PORT:-2121}"
root="$(mktemp -d /tmp/vantreo-demo.XXXXXX)"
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
/usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$port" -w -d "$root" -u demo -P demo \
  -r 30100-30199 >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -rf "$root"' EXIT
trap 'exit 0' TERM INT
wait "$server"
