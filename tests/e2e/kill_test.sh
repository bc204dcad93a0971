#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The command under the emulated bus killed while it lists a large bus, with
# its usbfs requests in flight: the bus must end with the command's status
# (128 + 9), not crash, and leave no testbed behind. Each kill comes at
# another moment; a run that finished before its kill proves nothing, so at
# least one must have been killed.
#   kill_test.sh HARNESS VORNIK FIXTURE
set -uo pipefail
harness=$1 vornik=$2 fixture=$3
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0 killed=0

for delay in 0.1 0.3 0.5 0.8 1.2; do
  run=$work/$delay
  mkdir -p "$run/tmp"
  # shellcheck disable=SC2016 # expanded by the inner shell
  TMPDIR=$run/tmp umockdev-wrapper "$harness" "$fixture" -- \
    sh -c 'echo $$ >"$1/pid.new" && mv "$1/pid.new" "$1/pid" && exec "$2"' sh "$run" "$vornik" \
    >/dev/null 2>"$run/err" &
  bus=$!
  while [ ! -s "$run/pid" ] && kill -0 "$bus" 2>/dev/null; do sleep 0.02; done
  sleep "$delay"
  kill -KILL "$(cat "$run/pid")" 2>/dev/null
  wait "$bus"
  status=$?
  left=$(ls -A "$run/tmp")
  case $status in
    137) killed=$((killed + 1)) ;;
    0) echo "note: killed after $delay s, vornik had already finished" ;;
    *) echo "FAIL killed after $delay s: the bus exited with $status, want 137"
       sed 's/^/  err: /' "$run/err"; failures=$((failures + 1)) ;;
  esac
  if [ -n "$left" ]; then
    echo "FAIL killed after $delay s: the testbed is left behind: $left"
    failures=$((failures + 1))
  fi
  [ "$status" -eq 137 ] && [ -z "$left" ] && echo "ok   killed after $delay s"
done
if [ "$killed" -eq 0 ]; then
  echo "FAIL no kill came before vornik finished: the case proves nothing here"
  failures=$((failures + 1))
fi
echo "$killed killed mid-listing, $failures failed"
[ "$failures" -eq 0 ]
