#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The built binary as a user runs it: its streams and exit status, in what
# depends on vornik alone (library_start_test.sh has the library's own start).
# The listing needs a HID library that starts; given hid_init_probe, the
# listing's cases are skipped with their reason (tests/skip.sh) where the
# probe finds that the library cannot start here (a sandbox that refuses
# libusb's netlink socket), once the rest has passed.
#   process_test.sh VORNIK [HID_INIT_PROBE]
set -uo pipefail
# shellcheck source=skip.sh
source "$(dirname "$0")/skip.sh"
vornik=$1 probe=${2:-}
work=$(mktemp -d) || exit 1
logs=$work/logs
mkdir "$logs"
# shellcheck source=../scripts/lib/step.sh
source "$(dirname "$0")/../scripts/lib/step.sh"
trap 'rm -rf "$work"' EXIT
# Each case counts itself: it passed, failed, or was skipped.
passed=0 failures=0 skipped=0

usage=$'Usage:\n  vornik [flags]\n\nFlags:\n  -h, --help   help for vornik\n'
help=$'A fast and lightweight CLI tool to manage your Glorious peripherals.\n\n'"$usage"

# streams_are STATUS STDOUT STDERR: the last run's status and captured
# streams are these, or what differs is shown.
streams_are() {
  local got_out got_err
  got_out=$(cat "$work/out"; echo .)
  got_err=$(cat "$work/err"; echo .)
  [ "$got_status" = "$1" ] && [ "$got_out" = "$2." ] && [ "$got_err" = "$3." ] && return
  echo "status $got_status (want $1)"
  diff <(printf %s "$2") "$work/out" | sed 's/^/  out: /'
  diff <(printf %s "$3") "$work/err" | sed 's/^/  err: /'
  return 1
}
# check NAME STATUS STDOUT STDERR COMMAND…: one case, COMMAND's streams and
# status through the step reporter. The shell's own word of a command killed
# by a signal goes with its streams. While the listing cannot run (skipping
# set), a case is only counted.
skipping=
check() {
  if [ -n "$skipping" ]; then skipped=$((skipped + 1)) && return; fi
  { "${@:5}"; } >"$work/out" 2>"$work/err"
  got_status=$?
  if step_apart "$1" streams_are "${@:2:3}"; then passed=$((passed + 1)); else failures=$((failures + 1)); fi
}
# How a caller may run vornik: the program's own name like a flag, standard
# output into a full disk or closed.
named_like_a_flag() { (exec -a --verbose "$@"); }
into_full_disk() { "$@" >/dev/full; }
output_closed() { "$@" >&-; }
# A reader that has gone, with SIGPIPE ignored as a caller may leave it: the
# write fails with EPIPE, which must not pass for a delivered text. The pipe's
# only reader is closed before the command starts, so no write can come first.
into_closed_pipe() {
  local reader writer
  rm -f "$work/pipe" && mkfifo "$work/pipe"
  exec {reader}<>"$work/pipe"
  exec {writer}>"$work/pipe" {reader}<&-
  (trap '' PIPE; exec "$@") >&"$writer"
  local status=$?
  exec {writer}>&-
  return "$status"
}

check "--help" 0 "$help" "" "$vornik" --help
check "--verbose" 1 "" "Error: unknown flag: --verbose"$'\n'"$usage"$'\n'"unknown flag: --verbose"$'\n' \
  "$vornik" --verbose
# The program's own name is no argument, even one that looks like a flag.
check "a program name like a flag" 0 "$help" "" named_like_a_flag "$vornik" --help
check "help into a full disk" 1 "" $'write error: No space left on device\n' into_full_disk "$vornik" --help
check "closed pipe, SIGPIPE ignored" 1 "" $'write error: Broken pipe\n' into_closed_pipe "$vornik" --help

# A probe that is not there would pass for a library that cannot start.
if [ -n "$probe" ] && [ ! -x "$probe" ]; then
  echo "no probe at $probe"
  exit 1
fi

# An allocation that fails is reported from main, which catches the
# std::bad_alloc thrown below it: the unwinder linked in must carry it there, or
# the runtime aborts. Each argument costs vornik more memory than its bytes on
# the stack, so 100,000 of them, under an address-space limit 1 MiB below the
# least the run needs (found by bisection), leave the loader room and the
# arguments none.
many=()
for ((i = 0; i < 100000; i++)); do many+=(x); done
# The shell's own word of a run killed by a signal goes with its output.
runs_within() { { prlimit --as="$1" "$vornik" --help "${many[@]}"; } >/dev/null 2>&1; }
# The least address-space limit, to 64 KiB, under which that run succeeds, or
# nothing when 64 MiB is too little for it to start.
least_limit() {
  local low=0 high=$((64 << 20)) middle
  runs_within "$high" || return 0
  while [ $((high - low)) -gt $((1 << 16)) ]; do
    middle=$(((low + high) / 2))
    if runs_within "$middle"; then high=$middle; else low=$middle; fi
  done
  echo "$high"
}
# The case is left out where the limit would fall on another program first:
# under qemu-user (VORNIK_TEST_EMULATED=ON), on the emulator's own mappings,
# and a bisection there finds limits that hold nothing back; under the
# sanitizers (VORNIK_TEST_SANITIZE=ON), whose runtimes map far more than
# 64 MiB; and where VORNIK is a script in front of vornik.
left_out=
if [ "${VORNIK_TEST_EMULATED:-OFF}" = ON ]; then
  left_out="under qemu-user the address-space limit falls on the emulator's own mappings"
elif [ "${VORNIK_TEST_SANITIZE:-OFF}" = ON ]; then
  left_out="the sanitizers' runtimes map more than the limit leaves"
elif [ "$(head -c 2 "$vornik")" = '#!' ]; then
  left_out="$vornik is a script, which the limit would fall on first"
fi
least=
[ -n "$left_out" ] || least=$(least_limit)
if [ -n "$left_out" ]; then
  echo "left out: out of memory: $left_out"
  skipped=$((skipped + 1))
elif [ -n "$least" ]; then
  check "out of memory, caught in main" 1 "" $'out of memory\n' \
    prlimit --as=$((least - (1 << 20))) "$vornik" --help "${many[@]}"
elif runs_within unlimited; then
  skipped "out of memory: $vornik needs more than 64 MiB to start"
  if [ $? -eq 77 ]; then skipped=$((skipped + 1)); else failures=$((failures + 1)); fi
elif step_apart "--help with 100,000 arguments, without a limit" runs_within unlimited; then
  passed=$((passed + 1))
else
  failures=$((failures + 1))
fi

# The devices are this machine's, so only the report's last line is known: a
# report ending in the count is accepted whole (the emulated-bus cases check
# every byte), and anything else, an empty one too, is shown as a difference.
ending_in_count() {
  local status=0
  "$@" >"$work/listing" || status=$?
  [[ $(tail -n 1 "$work/listing") =~ ^Found\ [0-9]+\ Glorious\ devices\.$ ]] ||
    { cat "$work/listing" && echo "(no count ends this report)"; }
  return "$status"
}
listing_cases() {
  check "listing ends with the count" 0 "" "" ending_in_count "$vornik" foo bar
  # Alone on its command line too, the program's name is no argument.
  check "the listing under a program name like a flag" 0 "" "" ending_in_count named_like_a_flag "$vornik"
  check "listing into a full disk" 1 "" $'write error: No space left on device\n' into_full_disk "$vornik"
  check "closed standard output" 1 "" $'write error: Bad file descriptor\n' output_closed "$vornik"
}

if [ -n "$probe" ] && ! "$probe"; then
  skipping=1
  listing_cases
  echo "$passed passed, $failures failed, $skipped skipped"
  skipped "the HID library cannot start here ($probe fails), so there is no listing to check"
  status=$?
  [ "$failures" -eq 0 ] && exit "$status"
  exit 1
fi
listing_cases
echo "$passed passed, $failures failed, $skipped skipped"
[ "$failures" -eq 0 ]
