# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by every script that runs checks: the one reporter. step NAME COMMAND…
# runs COMMAND with its output in $logs/NAME.log, and prints one line, also to
# $logs/table: NAME, the time and ok, or (from the EXIT trap) FAIL and the log's
# end. A failing step ends the script; after a failing step_apart, its caller
# goes on. A step named in $VORNIK_LEAVE_OUT's lines is not run.
current=
exec {report}>&1

minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
# step_line NAME SECONDS RESULT: one line of the table.
step_line() {
  printf '%s%-32s %8s  %s\n' "${step_prefix:-}" "$1" "$(minutes "$2")" "$3" | tee -a "${logs:?}/table" >&"$report"
}

step_begin() { current=$1 current_log=$logs/${1//[^a-zA-Z0-9]/-}.log step_started=$SECONDS; }
step() {
  if grep -qxF -e "$1" <<<"${VORNIK_LEAVE_OUT:-}"; then step_line "$1" 0 "left out"; return; fi
  step_begin "$1"
  shift
  "$@" >"$current_log" 2>&1
  step_line "$current" $((SECONDS - step_started)) ok
  current=
}

step_failed() {
  local status=$?
  [ -n "$current" ] || return 0
  {
    step_line "$current" $((SECONDS - step_started)) "FAIL (status $status)"
    echo "---- last 200 lines of $current_log"
    tail -n 200 "$current_log"
    echo "----"
  } >&"$report"
}
trap step_failed EXIT

# Here COMMAND's own status decides: errexit does not hold inside it.
step_apart() {
  local status=0
  step_begin "$1"
  shift
  "$@" >"$current_log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then step_line "$current" $((SECONDS - step_started)) ok; else (exit "$status") || step_failed; fi
  current=
  return "$status"
}
