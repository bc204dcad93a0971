#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A reader that stops early (`vornik | head -1`) on a large bus: vornik ends
# quietly, killed by SIGPIPE or already finished. A hang is caught by the
# case's time limit, which scales with the machine (slow under emulation).
#   pipe_test.sh HARNESS VORNIK FIXTURE GOLDEN
set -uo pipefail
harness=$1 vornik=$2 fixture=$3 golden=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2016 # expanded by the inner shell
umockdev-wrapper "$harness" "$fixture" -- \
  sh -c '"$1" 2>"$2/err"; echo $? >"$2/status"' sh "$vornik" "$work" | head -1 >"$work/first"
bus_status=$?
failed=0
[ "$bus_status" -eq 0 ] || { echo "the emulated bus or head ended with status $bus_status"; failed=1; }
status=$(cat "$work/status" 2>/dev/null || echo none)
case $status in
  0 | 141) ;;
  *) echo "vornik ended with status $status, want 0 or 141 (SIGPIPE)"; failed=1 ;;
esac
if [ -s "$work/err" ]; then
  echo "standard error is not empty:"; head -5 "$work/err"; failed=1
fi
if [ "$(cat "$work/first")" != "$(head -1 "$golden")" ]; then
  echo "head -1 read '$(cat "$work/first")', want '$(head -1 "$golden")'"; failed=1
fi
exit "$failed"
