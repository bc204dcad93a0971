#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# vornik where the HID library cannot start: with too few file descriptors for
# libusb's event and netlink descriptors, it reports the failure with status 1
# and must not pass for a bus without devices. How many descriptors libusb
# opens is libusb's own matter, so the probe asks the library first, and where
# it starts within that limit the case cannot hold and is skipped (tests/skip.sh).
#   library_start_test.sh HID_INIT_PROBE VORNIK
set -u
# shellcheck source=skip.sh
source "$(dirname "$0")/skip.sh"
probe=$1 vornik=$2
limit=5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if (ulimit -n "$limit" && exec "$probe"); then
  skipped "the HID library starts here with $limit file descriptors (ulimit -n $limit)"
  exit
fi
(ulimit -n "$limit" && exec "$vornik") >"$work/out" 2>"$work/err"
status=$?
want=$'Error: cannot initialise the HID library (run with LIBUSB_DEBUG=3 to see why)\n.'
got=$(cat "$work/err"; echo .)
if [ "$status" -eq 1 ] && [ ! -s "$work/out" ] && [ "$got" = "$want" ]; then
  echo "ok   a HID library that cannot start"
  exit 0
fi
echo "FAIL a HID library that cannot start: status $status (want 1)"
sed 's/^/  out: /' "$work/out"
sed 's/^/  err: /' "$work/err"
exit 1
