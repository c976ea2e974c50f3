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
login="demo"
[ "$tls" -eq 1 ] && login="(leave empty: anonymous)"
cat <<MSG
Demo FTP server on 127.0.0.1:$port serving sample files.
  FTP Server Adress: 127.0.0.1:$port
  User Name:         $login
  Password:          $login
MSG
if [ "$tls" -eq 1 ]; then
  # vsftpd, not pyftpdlib: pyftpdlib 1.5.7 resets TLS data connections from libcurl 7.88.
  if [ "$(id -u)" -ne 0 ]; then
    echo "The TLS demo server (vsftpd) must be started as root." >&2
    exit 1
  fi
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$keys/demo.key" -out "$keys/demo.crt" 2>/dev/null
  chmod 755 "$root" && chmod 777 "$root/upload"
  cat > "$keys/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
run_as_launching_user=YES
seccomp_sandbox=NO
anonymous_enable=YES
no_anon_password=YES
anon_root=$root
local_enable=NO
write_enable=YES
anon_upload_enable=YES
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port=30100
pasv_max_port=30199
ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=NO
force_anon_data_ssl=NO
require_ssl_reuse=YES
ssl_ciphers=HIGH
rsa_cert_file=$keys/demo.crt
rsa_private_key_file=$keys/demo.key
CONF
  echo "Uploads go to upload/."
  echo "It offers TLS with a self-signed certificate; SHA-256 fingerprint:"
  echo "  $(openssl x509 -noout -fingerprint -sha256 -in "$keys/demo.crt" | cut -d= -f2)"
  /usr/sbin/vsftpd "$keys/vsftpd.conf" >/dev/null 2>&1 &
else
  /usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$port" -w -d "$root" -u demo -P demo \
    -r 30100-30199 >/dev/null 2>&1 &
fi
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -rf "$root" "$keys"' EXIT
trap 'exit 0' TERM INT
wait "$server"
