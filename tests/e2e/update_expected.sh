#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the expected reports anew from the emulated bus: for each bus, what
# vornik prints over it goes to the golden file the suite compares it with.
# A changed format is then the code's change and this command's, reviewed as
# `git diff`. A run that fails or writes to standard error writes no golden.
# `make update-expected` calls it with the suite's own list of cases. A bus
# with a device that refuses its user runs as the suite runs it (bus_user.sh).
#   update_expected.sh HARNESS VORNIK {--fixture|--replay} BUS GOLDEN […]
set -euo pipefail
shopt -s inherit_errexit
harness=$1 vornik=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/e2e/bus_user.sh
. "$(dirname "$0")/bus_user.sh"
updated=0 unchanged=0

while [ $# -gt 0 ]; do
  [ $# -ge 3 ] || { echo "update_expected.sh: a case is MODE BUS GOLDEN" >&2; exit 2; }
  mode=$1 bus=$2 golden=$3
  shift 3
  [ "$mode" = --replay ] || mode=
  status=0
  unprivileged_for "$bus"
  umockdev-wrapper "$harness" ${mode:+"$mode"} "$bus" -- "${unprivileged[@]}" "$vornik" \
    >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$work/err" ]; then
    echo "update_expected.sh: vornik over $bus: status $status, standard error:" >&2
    cat "$work/err" >&2
    exit 1
  fi
  if cmp -s "$work/out" "$golden"; then
    unchanged=$((unchanged + 1))
  else
    mv "$work/out" "$golden"
    echo "updated $golden"
    updated=$((updated + 1))
  fi
done
echo "$updated expected outputs updated, $unchanged unchanged (vornik: $vornik)"
