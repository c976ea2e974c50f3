#!/usr/bin/env bash
# Makes the Debian package from the built program with cpack and checks it with lintian, as
# Debian would: any error fails the test, warnings are printed but pass. The package must also
# carry the manual page, the AppStream metadata and the desktop entry.
# Usage: debian_package_test.sh BUILD_DIR
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The program is built already; cpack only installs it into a package of its own folder.
cpack --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$scratch/cpack.log")"
packages=("$scratch"/*.deb)
[ -f "${packages[0]}" ] || fail "cpack made no .deb: $(cat "$scratch/cpack.log")"
package="${packages[0]}"

contents="$(dpkg-deb --contents "$package")"
for path in ./usr/bin/vantreo ./usr/bin/vantreo-launch ./usr/share/man/man1/vantreo.1.gz \
  ./usr/share/applications/vantreo.desktop ./usr/share/metainfo/io.github.vantreo.Vantreo.metainfo.xml \
  ./usr/share/doc/vantreo/copyright ./usr/share/doc/vantreo/changelog.gz; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done

# lintian refuses nothing as root, but says so on stderr; what it reports goes to stdout.
lintian --allow-root --tag-display-limit 0 "$package" >"$scratch/lintian.txt" 2>"$scratch/lintian.err" || true
cat "$scratch/lintian.txt"
[ -s "$scratch/lintian.err" ] && cat "$scratch/lintian.err" >&2
if grep -q '^E: ' "$scratch/lintian.txt"; then
  fail "lintian reports errors in $(basename "$package")"
fi
grep -q -i 'error\|fail' "$scratch/lintian.err" && fail "lintian could not check the package"
echo "lintian: no errors in $(basename "$package")"
