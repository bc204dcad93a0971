#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# vornik where the HID library cannot start: with too few file descriptors for
# libusb's event and netlink descriptors, it reports the failure with status 1
# and must not pass for a bus without devices. How many descriptors libusb
# opens is libusb's own matter, so the probe asks the library first, and where
# it starts within that limit the case cannot hold and is skipped (tests/skip.sh).
#   library_start_test.sh HID_INIT_PROBE VORNIK
set -uo pipefail
# shellcheck source=skip.sh
source "$(dirname "$0")/skip.sh"
probe=$1 vornik=$2
limit=5
work=$(mktemp -d)
logs=$work/logs
mkdir "$logs"
# shellcheck source=../scripts/lib/step.sh
source "$(dirname "$0")/../scripts/lib/step.sh"
trap 'rm -rf "$work"' EXIT

if (ulimit -n "$limit" && exec "$probe"); then
  skipped "the HID library starts here with $limit file descriptors (ulimit -n $limit)"
  exit
fi
# cannot_start: vornik under the limit reports the failed start with status
# 1 and writes nothing to standard output.
cannot_start() {
  local status=0 got want=$'Error: cannot initialise the HID library (run with LIBUSB_DEBUG=3 to see why)\n.'
  (ulimit -n "$limit" && exec "$vornik") >"$work/out" 2>"$work/err" || status=$?
  got=$(cat "$work/err"; echo .)
  [ "$status" -eq 1 ] && [ ! -s "$work/out" ] && [ "$got" = "$want" ] && return
  echo "status $status (want 1)"
  sed 's/^/  out: /' "$work/out"
  sed 's/^/  err: /' "$work/err"
  return 1
}
step_apart "a HID library that cannot start" cannot_start
