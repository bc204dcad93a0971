#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one end-to-end case: COMMAND over the bus that FIXTURE declares. Passes
# when it exits 0, writes exactly GOLDEN to standard output and nothing to
# standard error.
#   check_case.sh HARNESS FIXTURE GOLDEN -- COMMAND [ARG…]
set -u
harness=$1 fixture=$2 golden=$3
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

umockdev-wrapper "$harness" "$fixture" -- "$@" >"$work/out" 2>"$work/err"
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
