#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its tools need; skips what is there.
# With --program, only what building and running the program (and its demo server) needs.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libcurl4-openssl-dev libcurl4 libsodium-dev libssl-dev
  python3-pyftpdlib xvfb xauth fonts-liberation2
  qtkeychain-qt6-dev libqt6keychain1 libsecret-1-0
  openssl ca-certificates
)
if [ "${1:-}" != "--program" ]; then
  packages+=(
    googletest libgtest-dev libgmock-dev ccache
    vsftpd curl lftp openssh-server openssh-client
    imagemagick fonts-dejavu-core xdotool desktop-file-utils appstream lintian
    clang libclang-rt-14-dev llvm-14
    dbus gnome-keyring libsecret-tools
    python3-openssl python3-cryptography
    libmemcached11 libmemcachedutil2 libpcre2-posix3
  )
fi

# Servers the tests start besides vsftpd. Debian lets only one FTP server be installed (each
# conflicts with ftp-server), so these are unpacked, not installed, where the tests look.
extra_servers=()
extra_root=/opt/vantreo-test-servers
if [ "${1:-}" != "--program" ]; then
  extra_servers=(pure-ftpd proftpd-core)  # proftpd-core's libraries are in the list above
fi
unpack_extra_servers() {
  [ ${#extra_servers[@]} -eq 0 ] && return 0
  [ -x "$extra_root/usr/sbin/pure-ftpd" ] && [ -x "$extra_root/usr/sbin/proftpd" ] && return 0
  local scratch
  scratch="$(mktemp -d)"
  chmod 0777 "$scratch"  # apt's download user writes there
  (cd "$scratch" && "${sudo_cmd[@]}" apt-get download -o DPkg::Lock::Timeout=600 "${extra_servers[@]}")
  "${sudo_cmd[@]}" mkdir -p "$extra_root"
  for deb in "$scratch"/*.deb; do "${sudo_cmd[@]}" dpkg-deb -x "$deb" "$extra_root"; done
  rm -rf "$scratch"
}

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -o DPkg::Lock::Timeout=600
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 \
    "${missing[@]}"
fi
unpack_extra_servers
