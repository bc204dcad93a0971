#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one end-to-end case: COMMAND over the bus that BUS declares, a fixture or,
# after --replay, a umockdev recording. Passes when it exits 0, writes exactly
# GOLDEN to standard output and nothing to standard error. Over a bus with a
# device that refuses its user, a root's COMMAND runs without root's power
# over file permissions (bus_user.sh).
#   check_case.sh HARNESS [--replay] BUS GOLDEN -- COMMAND [ARG…]
set -uo pipefail
harness=$1
shift
mode=()
if [ "$1" = --replay ]; then
  mode=(--replay)
  shift
fi
bus=$1 golden=$2
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/e2e/bus_user.sh
. "$(dirname "$0")/bus_user.sh"
unprivileged_for "$bus"

umockdev-wrapper "$harness" "${mode[@]}" "$bus" -- "${unprivileged[@]}" "$@" >"$work/out" 2>"$work/err"
status=$?
failed=0
if [ "$status" -ne 0 ]; then
  echo "exit status $status, want 0"; failed=1
fi
if ! cmp -s "$golden" "$work/out"; then
  echo "standard output differs from $golden:"; diff "$golden" "$work/out" | head -40; failed=1
fi
if [ -s "$work/err" ]; then
  echo "standard error is not empty:"; head -40 "$work/err"; failed=1
fi
exit "$failed"
