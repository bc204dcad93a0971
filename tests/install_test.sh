#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A staged install (DESTDIR) holds the binary, the man page and the udev rule.
#   install_test.sh BUILD_DIR
set -u
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null || exit 1
failed=0
for file in usr/bin/vornik usr/share/man/man1/vornik.1 usr/lib/udev/rules.d/70-vornik.rules; do
  [ -f "$stage/$file" ] || { echo "missing: /$file"; failed=1; }
done
[ -x "$stage/usr/bin/vornik" ] || { echo "/usr/bin/vornik is not executable"; failed=1; }
extra=$(cd "$stage" && find . -type f | grep -v -e vornik$ -e vornik.1$ -e 70-vornik.rules$)
[ -z "$extra" ] || { echo "unexpected files:"; echo "$extra"; failed=1; }
exit "$failed"
