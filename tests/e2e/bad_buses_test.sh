#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A fixture that is malformed, or a file that is not a readable umockdev
# recording, is refused before anything runs: exit status 2, nothing on
# standard output, and standard error names the file and the fault in
# printable text, whatever bytes the file holds: in particular, any file that
# is not a regular one is refused at once, never waited on. So is a run without
# umockdev's preload library, a TMPDIR that cannot hold the testbed (which must
# leave nothing behind), and a recording that cannot be written.
#   bad_buses_test.sh HARNESS
set -euo pipefail
shopt -s inherit_errexit
harness=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 total=0

# judged NAME STATUS TEXT…: the run that just ended with STATUS must have
# exited with 2, run no command and written nothing to $work/out, and its
# standard error ($work/err) must hold each TEXT and no control character, C1
# control or line or paragraph separator.
judged() {
  local name=$1 status=$2
  shift 2
  total=$((total + 1))
  local text missing=
  for text in "$@"; do grep -qF -- "$text" "$work/err" || missing=yes; done
  if [ "$status" -eq 2 ] && [ ! -e "$work/ran" ] && [ ! -s "$work/out" ] && [ -z "$missing" ] &&
    ! LC_ALL=C grep -q $'[[:cntrl:]]\|\xc2[\x80-\x9f]\|\xe2\x80[\xa8\xa9]' "$work/err"; then
    echo "ok   $name"
  else
    echo "FAIL $name: status $status, standard error:"
    LC_ALL=C sed -n 'l 0' "$work/err" | sed 's/^/  /'
    [ -e "$work/ran" ] && echo "  the command ran"
    failures=$((failures + 1))
  fi
  rm -f "$work/ran" "$work/out"
}

descriptor=12010002000000408A253600000101020301
# refused NAME CONTENT FAULT: a recording holding CONTENT (printf's %b) is
# refused for FAULT; with MODE=fixture, a fixture holding it. CONTENT MISSING
# names no file, and @PATH names PATH in place of a file; SHOWN is how the
# message must name the file, where that is not as it stands.
refused() {
  local name=$1 content=$2 fault=$3 file=$work/$1.${MODE:-umockdev} replay=--replay status=0
  [ "${MODE:-}" = fixture ] && replay=
  case $content in
    MISSING) ;;
    @*) file=${content#@} ;;
    *) printf '%b' "$content" >"$file" ;;
  esac
  # A bus that waits on the file fails here, not at ctest's time limit.
  timeout 20 umockdev-wrapper "$harness" ${replay:+"$replay"} "$file" -- touch "$work/ran" \
    >"$work/out" 2>"$work/err" || status=$?
  judged "$name" "$status" "${SHOWN:-$file}" "$fault"
}

# A FIFO without a writer blocks an open that waits for one; a socket cannot
# be opened at all. A sparse file one byte past the 64 MiB cap takes no disk.
mkfifo "$work/fifo"
perl -MSocket -e 'socket(my $s, AF_UNIX, SOCK_STREAM, 0) or die "$!\n"; bind($s, pack_sockaddr_un($ARGV[0])) or die "$!\n"' \
  "$work/socket"
truncate -s $((64 * 1024 * 1024 + 1)) "$work/past_cap"
cut_short=$(printf 'P: /devices/usb1\nN: bus/usb/001/001\nE: SUBSYSTEM=usb\n\nP: /devices/usb1/1-1\n')
separator_in_name=$work/$'my\u2028bus.umockdev'
printf 'X: nothing\n' >"$separator_in_name"
refused missing MISSING "cannot read"
refused directory "@$work" "cannot read: Is a directory"
refused fifo "@$work/fifo" "cannot read: a FIFO, not a regular file"
# Its writer holds no stream of the test's, which ctest would wait for.
refused pipe "@"<(exec sleep 5 2>/dev/null) "cannot read: a FIFO, not a regular file"
refused socket "@$work/socket" "cannot read: a socket, not a regular file"
refused endless @/dev/zero "cannot read: a character device, not a regular file"
refused terminal @/dev/tty "cannot read: a character device, not a regular file"
refused past_cap "@$work/past_cap" "larger than 64 MiB"
refused cut_short "$cut_short" "line 5: missing SUBSYSTEM property in description of device /devices/usb1/1-1"
SHOWN="$work/my\xe2\x80\xa8bus.umockdev" refused separator_in_name "@$separator_in_name" \
  "not a umockdev recording"
refused crlf 'P: /devices/usb1\r\nE: SUBSYSTEM=usb\r\n' "line 1: a line ends in a carriage return"
refused control_bytes 'P: /devices/usb1\n\033: x\n' 'line 2: not a recording line (\x1b:)'
refused prose 'Bus 001 Device 002: ID 258a:0036\n' "not a umockdev recording: line 1"
refused no_path 'E: SUBSYSTEM=usb\n' "line 1: a device starts with its P: line"
refused unknown_line 'P: /devices/usb1\nX: what\n' "line 2: not a recording line"
refused no_descriptors 'P: /devices/usb1/1-1\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n' \
  "/devices/usb1/1-1: a usb_device without descriptors"
refused bad_hex "P: /devices/usb1/1-1\nE: DEVTYPE=usb_device\nH: descriptors=12zz\n" "line 3: not hex"
refused short_descriptors 'P: /devices/usb1/1-1\nE: DEVTYPE=usb_device\nH: descriptors=1201\n' \
  "descriptors do not start with a device's"
refused not_a_device "P: /devices/usb1/1-1\nE: DEVTYPE=usb_device\nH: descriptors=${descriptor/1201/0902}\n" \
  "descriptors do not start with a device's"

MODE=fixture
refused bus_0 '0-1 258a:0036\n' "line 1: buses are numbered from 1: 0-1"
refused bus_past_127 '128-1 258a:0036\n' "line 1: bad number: 128"
refused port_past_31 '# a comment\n1-32 258a:0036\n' "line 2: bad number: 32"
refused eight_ports '1-1.1.1.1.1.1.1.1 258a:0036\n' "line 1: bad port chain"
refused no_ids '1-1\n' "line 1: a device needs a location and VID:PID"
refused vid_past_ffff '1-1 10000:0036\n' "line 1: bad number: 10000"
refused unknown_option '1-1 258a:0036 colour=red\n' "line 1: unknown option: colour=red"
refused unknown_interface '1-1 258a:0036 interfaces=hid,audio\n' "an interface is hid or other: audio"
refused unterminated '1-1 258a:0036 product="Model\n' "line 1: an unterminated string"
refused unknown_escape '1-1 258a:0036 product="\\q"\n' 'line 1: unknown escape \q'
refused string_too_long "1-1 258a:0036 product=\"$(printf 'x%.0s' {1..127})\"\n" \
  "line 1: a string longer than a descriptor holds"
refused two_devices_at_one_place '1-1 258a:0036\n1-1 046d:c31c\n' "line 2: two devices at 1-1"
refused key_twice '1-1 258a:0036 product="A" product="B"\n' 'line 1: a key given twice: product="B"'
refused 33_interfaces "1-1 258a:0036 interfaces=$(printf 'hid,%.0s' {1..32})other\n" \
  "line 1: more than 32 interfaces"
refused fixture_directory "@$work" "cannot read: Is a directory"
refused fixture_fifo "@$work/fifo" "cannot read: a FIFO, not a regular file"
refused fixture_endless @/dev/zero "cannot read: a character device, not a regular file"
refused fixture_past_cap "@$work/past_cap" "larger than 64 MiB"
refused fixture_crlf '# made on Windows\r\n1-1 258a:0036\r\n' "line 1: a line ends in a carriage return"
refused fixture_control_bytes '1-1 258a:0036 colour=\033[31mred\n' 'line 1: unknown option: colour=\x1b[31mred'
MODE=

printf '1-1 258a:0036\n' >"$work/one.bus"

# What DIRECTORY holds, but the files judged writes.
entries() { find "$1" -mindepth 1 -maxdepth 1 ! -name out ! -name err ! -name ran -printf '%f\n' | sort; }

# cannot_hold NAME TMPDIR FAULT: the bus over one.bus, with TMPDIR, is refused
# for FAULT, and leaves nothing in TMPDIR or in its parent. As root, who may
# write anywhere, a run with UNPRIVILEGED=yes has no power over file
# permissions (bus_user.sh).
cannot_hold() {
  local name=$1 tmpdir=$2 fault=$3 status=0 parent before as=()
  parent=$(dirname "$tmpdir")
  before=$(entries "$parent")
  # shellcheck disable=SC2054 # setpriv's own list
  [ "${UNPRIVILEGED:-}" = yes ] && [ "$(id -u)" -eq 0 ] &&
    as=(setpriv --bounding-set=-dac_override,-dac_read_search --)
  TMPDIR=$tmpdir "${as[@]}" umockdev-wrapper "$harness" "$work/one.bus" -- touch "$work/ran" \
    >"$work/out" 2>"$work/err" || status=$?
  if [ "$(entries "$parent")" != "$before" ] || { [ -d "$tmpdir" ] && [ -n "$(entries "$tmpdir")" ]; }; then
    echo "  left behind in $parent: $(entries "$parent" | tr '\n' ' ')" >>"$work/err"
    status=99
  fi
  judged "$name" "$status" "TMPDIR $tmpdir: $fault"
}
# The testbed's longest socket here is TMPDIR/umockdev.XXXXXX/ioctl/dev/bus/usb/001/002,
# 42 bytes past TMPDIR, and a socket's path holds 107: TMPDIR may take 65.
mkdir -p "$work/long" "$work/unwritable"
chmod 755 "$work" && chmod 555 "$work/unwritable"
at_limit=$work/long/$(printf 'x%.0s' $(seq $((65 - ${#work} - 6))))
mkdir "$at_limit" "${at_limit}y"
status=0
TMPDIR=$at_limit umockdev-wrapper "$harness" "$work/one.bus" -- true >"$work/out" 2>"$work/err" ||
  status=$?
total=$((total + 1))
if [ "$status" -eq 0 ] && [ ! -s "$work/err" ] && [ -z "$(ls -A "$at_limit")" ]; then
  echo "ok   a TMPDIR of 65 bytes holds the testbed"
else
  echo "FAIL a TMPDIR of 65 bytes holds the testbed: status $status"
  sed 's/^/  /' "$work/err"
  failures=$((failures + 1))
fi
cannot_hold tmpdir_past_the_socket_limit "${at_limit}y" \
  "too long for the testbed's unix sockets, whose paths would take 108 bytes, where a socket's path holds 107: this bus needs a TMPDIR of at most 65 bytes"
cannot_hold tmpdir_missing "$work/long/missing" "cannot hold the testbed: No such file or directory"
cannot_hold tmpdir_a_file "$work/one.bus" "cannot hold the testbed: Not a directory"
UNPRIVILEGED=yes cannot_hold tmpdir_unwritable "$work/unwritable" "cannot hold the testbed: Permission denied"

status=0
"$harness" "$work/one.bus" -- touch "$work/ran" >"$work/out" 2>"$work/err" || status=$?
judged without_umockdev_wrapper "$status" "run under umockdev-wrapper"
status=0
"$harness" --record "$work/one.bus" >/dev/full 2>"$work/err" || status=$?
judged record_to_a_full_disk "$status" "cannot write the recording: No space left on device"

echo "$((total - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
