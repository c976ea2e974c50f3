#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks its AppStream metadata with AppStream's
# own validator (offline): the file must be valid, sit where software centres look for it, and
# name a desktop entry that the install put beside it.
# Usage: installed_metainfo_test.sh BUILD_DIR
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no metainfo file in $prefix/share/metainfo"
[ "${#metainfo[@]}" -eq 1 ] || fail "more than one metainfo file: ${metainfo[*]}"
appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli rejects ${metainfo[0]}"
# The metadata and the desktop entry together, as a software centre reads the installed tree.
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli rejects the installed tree"

launchable="$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "${metainfo[0]}")"
[ -n "$launchable" ] || fail "the metainfo names no desktop entry to launch"
[ -f "$prefix/share/applications/$launchable" ] ||
  fail "the metainfo launches $launchable, which the install did not put in share/applications"
echo "valid: ${metainfo[0]#"$prefix/"}, launching $launchable"
