#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A staged install (DESTDIR) holds the binary, the compressed man page, the udev
# rule and the AppStream metainfo, and nothing else. The man page's gzip header
# keeps no name or time, so that two builds install the same bytes, and the
# binary has no .comment section, the compilers' version strings that Debian
# strips from what it ships.
#   install_test.sh BUILD_DIR
set -uo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null || exit 1
failed=0
expected="./usr/bin/vornik
./usr/lib/udev/rules.d/70-vornik.rules
./usr/share/man/man1/vornik.1.gz
./usr/share/metainfo/org.vornik.vornik.metainfo.xml"
found=$(cd "$stage" && find . -type f | sort)
[ "$found" = "$expected" ] || { echo "installed:"; echo "$found"; echo "want:"; echo "$expected"; failed=1; }
[ -x "$stage/usr/bin/vornik" ] || { echo "/usr/bin/vornik is not executable"; failed=1; }
zcat "$stage/usr/share/man/man1/vornik.1.gz" | cmp -s - "$(dirname "$0")/../doc/vornik.1" ||
  { echo "vornik.1.gz is not doc/vornik.1"; failed=1; }
# The header's flags (no FNAME) and modification time are all zero.
[ "$(od -An -tx1 -j3 -N5 "$stage/usr/share/man/man1/vornik.1.gz")" = " 00 00 00 00 00" ] ||
  { echo "vornik.1.gz keeps gzip's name or time"; failed=1; }
sections=$(readelf -S -W "$stage/usr/bin/vornik") || failed=1
[[ $sections != *" .comment "* ]] || { echo "vornik keeps its .comment section"; failed=1; }
exit "$failed"
