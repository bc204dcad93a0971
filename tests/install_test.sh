#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A staged install (DESTDIR) holds the binary, the compressed man page, the udev
# rule and the AppStream metainfo, and nothing else: the build's own install
# with the /usr prefix, and the same tree configured with /usr, as the packages
# configure it, where GNUInstallDirs chooses other directories than under
# /usr/local (a multiarch libdir on Debian). In the latter, udev's rule engine
# reads the installed rule (udev_rule_test.sh), or the test is skipped. The man
# page's gzip header keeps no name or time, so that two builds install the same
# bytes, and the binary has no .comment section, the compilers' version strings
# that Debian strips from what it ships.
#   install_test.sh BUILD_DIR
set -uo pipefail
build=$1
tests=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expected="./usr/bin/vornik
./usr/lib/udev/rules.d/70-vornik.rules
./usr/share/man/man1/vornik.1.gz
./usr/share/metainfo/org.vornik.vornik.metainfo.xml"
failed=0

# holds STAGE: STAGE is the expected tree.
holds() {
  local found
  found=$(cd "$1" && find . -type f | sort)
  [ "$found" = "$expected" ] || { echo "$1 installed:"; echo "$found"; echo "want:"; echo "$expected"; return 1; }
  [ -x "$1/usr/bin/vornik" ] || { echo "$1/usr/bin/vornik is not executable"; return 1; }
  zcat "$1/usr/share/man/man1/vornik.1.gz" | cmp -s - "$tests/../doc/vornik.1" ||
    { echo "$1: vornik.1.gz is not doc/vornik.1"; return 1; }
  # The header's flags (no FNAME) and modification time are all zero.
  [ "$(od -An -tx1 -j3 -N5 "$1/usr/share/man/man1/vornik.1.gz")" = " 00 00 00 00 00" ] ||
    { echo "$1: vornik.1.gz keeps gzip's name or time"; return 1; }
  local sections
  sections=$(readelf -S -W "$1/usr/bin/vornik") || return 1
  [[ $sections != *" .comment "* ]] || { echo "$1: vornik keeps its .comment section"; return 1; }
}

DESTDIR=$work/stage cmake --install "$build" --prefix /usr >/dev/null || exit 1
holds "$work/stage" || failed=1

# Configured only: the binary is this build's, and the man page the one target built.
cmake -S "$tests/.." -B "$work/usr" -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF >"$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$work/usr" --target vornik_man_page >/dev/null && cp "$build/vornik" "$work/usr/" &&
  DESTDIR=$work/usr-stage cmake --install "$work/usr" >/dev/null || exit 1
echo "configured with /usr, installed: $(cd "$work/usr-stage" && find . -type f | sort | paste -sd ' ')"
holds "$work/usr-stage" || failed=1
# Where no mount namespace can be made (a user's in a chroot), that part is skipped.
udev=0
"$tests/udev_rule_test.sh" "$work/usr-stage" || udev=$?
[ "$udev" -eq 0 ] || [ "$udev" -eq 77 ] || failed=1
[ "$failed" -ne 0 ] || exit "$udev"
exit "$failed"
