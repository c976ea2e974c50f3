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
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -o DPkg::Lock::Timeout=600
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
