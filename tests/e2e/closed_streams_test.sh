#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# vornik over the emulated bus, started with some of its standard streams
# closed: it writes to none of them and exits with status 1 where the report
# is lost, whatever a library opens as it loads. umockdev's preload library
# opens its socket, which fails an assertion (status 134) on what it cannot
# read; with PRELOAD, that library goes ahead of umockdev's too, and opens a
# file in its constructor (as libfaketime may), which must stay empty, and
# interposes fcntl, which vornik must not call before that constructor.
# libusb's debug log, written to standard error, must reach neither. Where
# the tested binary cannot load PRELOAD (one built for another architecture),
# the test is skipped (tests/skip.sh).
#   closed_streams_test.sh HARNESS VORNIK BUS GOLDEN [PRELOAD]
set -euo pipefail
shopt -s inherit_errexit
# shellcheck source=../skip.sh
source "$(dirname "$0")/../skip.sh"
harness=$1 vornik=$2 bus=$3 golden=$4 preload=${5-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
bad_fd=$'write error: Bad file descriptor\n'
echo "vornik: $vornik${preload:+, with $preload}"

with_file=()
if [ -n "$preload" ]; then
  with_file=("OPENS_FILE_AT_LOAD=$work/file" "PRELOAD_FIRST=$preload")
  loaded=0
  LD_PRELOAD=$preload OPENS_FILE_AT_LOAD=$work/file "$vornik" --help >/dev/null 2>"$work/err" || loaded=$?
  [ "$loaded" -eq 0 ] || { echo "vornik --help with $preload exited $loaded:"; cat "$work/err"; exit 1; }
  if [ ! -e "$work/file" ]; then
    skipped "the tested binary does not load $preload" || exit
  fi
fi

# run REDIRECTIONS [ENV…]: vornik with REDIRECTIONS applied and ENV set, its
# status in $got_status and its streams in $work/out and $work/err.
run() {
  local redirections=$1
  shift
  rm -f "$work/file"
  got_status=0
  # shellcheck disable=SC2016 # expanded by the inner shell
  umockdev-wrapper "$harness" "$bus" -- env "$@" sh -c \
    '[ -z "${PRELOAD_FIRST-}" ] || export LD_PRELOAD="$PRELOAD_FIRST${LD_PRELOAD:+:$LD_PRELOAD}"
    exec "$0" '"$redirections" "$vornik" >"$work/out" 2>"$work/err" || got_status=$?
}

# check NAME REDIRECTIONS STATUS STDOUT_FILE STDERR [ENV…]: one case; with
# PRELOAD, its file must have been opened and stay empty.
check() {
  local name=$1 redirections=$2 status=$3 out=$4 err=$5
  shift 5
  run "$redirections" "${with_file[@]}" "$@"
  local problems=()
  [ "$got_status" = "$status" ] || problems+=("status $got_status, want $status")
  cmp -s "$out" "$work/out" || problems+=("standard output is not $out")
  [ "$(cat "$work/err"; echo .)" = "$err." ] || problems+=("standard error: $(head -c 300 "$work/err")")
  if [ -n "$preload" ] && [ ! -e "$work/file" ]; then
    problems+=("the preload's file was never opened: the process ended before its constructor")
  elif [ -n "$preload" ] && [ -s "$work/file" ]; then
    problems+=("the preload's file holds: $(head -c 300 "$work/file")")
  fi
  if [ "${#problems[@]}" -eq 0 ]; then
    echo "ok   $name"
  else
    echo "FAIL $name"
    printf '  %s\n' "${problems[@]}"
    failures=$((failures + 1))
  fi
}

# libusb writes its debug log to standard error.
check "standard output closed" '>&-' 1 /dev/null "$bad_fd"
check "standard output and error closed" '>&- 2>&-' 1 /dev/null ""
check "the same, with libusb's debug log" '>&- 2>&-' 1 /dev/null "" LIBUSB_DEBUG=4
check "every standard stream closed, with libusb's debug log" '<&- >&- 2>&-' 1 /dev/null "" \
  LIBUSB_DEBUG=4
check "standard input closed" '<&-' 0 "$golden" ""
check "standard error closed, with libusb's debug log" '2>&-' 0 "$golden" "" LIBUSB_DEBUG=4

echo "$failures failed"
[ "$failures" -eq 0 ]
