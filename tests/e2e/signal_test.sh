#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A stop signal (HUP, INT, QUIT, TERM) for the emulated bus while its command
# lists a large bus: the bus passes it on, keeps answering until the command
# has ended, then removes its testbed and exits with the command's status,
# 128 + N when signal N ended it (not 134, the preload library's abort on a
# bus gone). Each signal goes to the bus alone, as kill and timeout send it,
# and to its process group, as Ctrl-C reaches the bus and the command at
# once; then make replay's recipe is interrupted under make, a signal comes
# while the bus is being built, and a command catches the signal and exits
# with a status of its own. A signal that came after the command had
# finished, or before the bus was building, proves nothing and fails. A
# signal while the bus is built ends the build: no command runs.
# Last, a command runs over the bus as it runs without it: with the signals
# its caller ignored and blocked, its descriptors and its environment, and
# vornik writing into a pipe without a reader with SIGPIPE ignored says so
# and exits with 1, as it does without the bus.
#   signal_test.sh HARNESS VORNIK FIXTURE MAKEFILE
set -euo pipefail
shopt -s inherit_errexit
harness=$(realpath "$1") vornik=$(realpath "$2") fixture=$3 makefile=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ulimit -c 0 # SIGQUIT's core dumps
# A make above the suite (a package build's `make test ARGS+=…`) hands the
# variables of its command line down, in MAKEFLAGS and in the environment:
# make replay runs here as a user runs it, without them.
unset MAKEFLAGS MFLAGS MAKELEVEL ARGS RECORDING
failures=0 total=0
"$harness" --record "$fixture" >"$work/bus.umockdev"
# The command says when it starts, then runs what follows. It runs no other
# program first: dash clears its signal mask once it has waited for a child,
# and the command must get the mask the bus hands it.
lister=$work/lister
printf '#!/bin/sh\necho $$ >%q && exec "$@"\n' "$work/started" >"$lister"
chmod +x "$lister"
# make replay's own recipe, from a copy of the tree's Makefile whose build/
# holds this bus and, as vornik, the lister in front of it; `-o build` builds
# nothing.
mkdir -p "$work/tree/build/emubus"
cp "$makefile" "$work/tree/Makefile"
: >"$work/tree/CMakeLists.txt" # where the Makefile reads the version
ln -s "$harness" "$work/tree/build/emubus/emulated_bus"
printf '#!/bin/sh\nexec %q %q "$@"\n' "$lister" "$vornik" >"$work/tree/build/vornik"
chmod +x "$work/tree/build/vornik"
replay=(make -s -C "$work/tree" -o build replay)
on_bus=(umockdev-wrapper "$harness" "$fixture" -- "$lister")

# signalled NAME SIGNAL TO WANT COMMAND…: COMMAND, started as a job of its
# own, gets SIGNAL while it lists (TO=bus: its first process alone; group:
# the whole job) or, with TO=building, its first process while the testbed
# is built. It must end with status WANT and leave no testbed.
signalled() {
  local name=$1 signal=$2 to=$3 want=$4 status=0 landed=yes want_started=yes
  shift 4
  rm -rf "$work/tmp" "$work/started"
  mkdir "$work/tmp"
  set -m
  TMPDIR=$work/tmp "$@" >/dev/null 2>"$work/err" &
  local job=$!
  set +m
  local target=$job
  [ "$to" = group ] && target=-$job
  if [ "$to" = building ]; then
    until compgen -G "$work/tmp/umockdev.*" >/dev/null || ! kill -0 "$job" 2>/dev/null; do
      sleep 0.01
    done
    kill "-$signal" "$job" 2>/dev/null || true
    [ ! -e "$work/started" ] || landed=no
    want_started=no
  else
    until [ -s "$work/started" ] || ! kill -0 "$job" 2>/dev/null; do sleep 0.02; done
    sleep 0.3
    kill -0 "$(cat "$work/started" 2>/dev/null)" 2>/dev/null || landed=no
    kill "-$signal" -- "$target" 2>/dev/null || true
  fi
  wait "$job" || status=$?
  local left
  left=$(ls -A "$work/tmp")
  total=$((total + 1))
  if [ "$landed" = no ]; then
    echo "FAIL $name: the signal came outside the moment it was meant for: it proves nothing"
  elif [ "$want_started" = no ] && [ -e "$work/started" ]; then
    echo "FAIL $name: the command ran, after a signal that came while the bus was built"
  # Beside make's own word, only qemu-user's, which reports a signal that ends
  # the program it emulates.
  elif [ "$status" -ne "$want" ] || [ -n "$left" ] ||
    grep -qvE '^(make(\[[0-9]+\])?: \*\*\*|qemu: uncaught target signal )' "$work/err"; then
    echo "FAIL $name: status $status, want $want${left:+; the testbed is left behind: $left}"
    sed 's/^/  err: /' "$work/err"
  else
    echo "ok   $name"
    return
  fi
  failures=$((failures + 1))
}

for signal in HUP INT QUIT TERM; do
  number=$(kill -l "$signal")
  signalled "$signal to the bus" "$signal" bus $((128 + number)) "${on_bus[@]}" "$vornik"
  signalled "$signal to the bus and its command" "$signal" group $((128 + number)) \
    "${on_bus[@]}" "$vornik"
done
signalled "make replay interrupted" INT group 130 "${replay[@]}" RECORDING="$work/bus.umockdev"
signalled "TERM while the bus is built" TERM building 143 "${on_bus[@]}" "$vornik"
signalled "USR1 while the bus is built" USR1 building 138 "${on_bus[@]}" "$vornik"
# shellcheck disable=SC2016 # expanded by the inner shell
signalled "TERM caught by the command" TERM bus 7 "${on_bus[@]}" \
  sh -c 'trap "exit 7" TERM; for i in $(seq 100); do sleep 0.1; done'

# unchanged NAME CALLER… -- COMMAND…: COMMAND started by CALLER (which
# sets signals, descriptors or environment up and execs what follows), over
# the bus and without it, must print the same on both streams and end with
# the same status. Both run under umockdev-wrapper, whose shell resets an
# ignored SIGCHLD, and whose preload library passes a command without a
# testbed through to the host; the testbed's variable is left out.
unchanged() {
  local name=$1 caller=() way
  shift
  while [ "$1" != -- ]; do caller+=("$1") && shift; done
  shift
  for way in direct bus; do
    local run=(umockdev-wrapper "$@")
    [ "$way" = bus ] && run=(umockdev-wrapper "$harness" "$fixture" -- "$@")
    local status=0
    "${caller[@]}" "${run[@]}" >"$work/$way.out" 2>"$work/$way.err" || status=$?
    echo "status $status" >>"$work/$way.err"
    sed -i '/^UMOCKDEV_DIR=/d' "$work/$way.out"
    # glibc's own signals, 32 and 33, which no program can set (ctest's
    # callers may leave them ignored).
    perl -pi -e 's/^(SigIgn:\s+)(\w+)/sprintf("%s%016x", $1, hex($2) & ~0x180000000)/e' \
      "$work/$way.out"
  done
  total=$((total + 1))
  if cmp -s "$work/direct.out" "$work/bus.out" && cmp -s "$work/direct.err" "$work/bus.err"; then
    echo "ok   $name"
  else
    echo "FAIL $name: without the bus, then over it:"
    diff "$work/direct.out" "$work/bus.out" | sed 's/^/  out: /' || true
    diff "$work/direct.err" "$work/bus.err" | sed 's/^/  err: /' || true
    failures=$((failures + 1))
  fi
}
mkfifo "$work/fifo"
# shellcheck disable=SC2016 # expanded by the inner shell or perl
{
  # Standard output a pipe whose reader has gone, SIGPIPE and SIGHUP ignored, as
  # under `trap '' PIPE` or nohup.
  no_reader=(sh -c 'trap "" PIPE HUP; exec 3<>"$0" >"$0" 3<&-; exec "$@"' "$work/fifo")
  unchanged "SIGPIPE ignored: a write error, status 1" "${no_reader[@]}" -- "$vornik"
  unchanged "SIGPIPE ignored: the help's write error" "${no_reader[@]}" -- "$vornik" --help
  ignored_and_blocked=(perl -MPOSIX -e '$SIG{$_} = "IGNORE" for qw(HUP PIPE INT CHLD);
    sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGUSR2, SIGTERM)); exec @ARGV or die')
  unchanged "ignored and blocked signals" "${ignored_and_blocked[@]}" -- \
    grep -E '^Sig(Ign|Blk)' /proc/self/status
  descriptors=(sh -c 'exec 5</dev/null 7>&2 0<&-; exec "$@"' sh)
  unchanged "descriptors, standard input closed" "${descriptors[@]}" -- ls /proc/self/fd
  environment=(env -i PATH="$PATH" LANG=C.UTF-8 'ODD=a b$c;"d"' HOME=/nonexistent)
  # A bus built with the sanitizers needs their options as the suite sets them.
  for option in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [ -z "${!option+set}" ] || environment+=("$option=${!option}")
  done
  # Sorted: qemu-user reverses the environment's order at each exec it
  # emulates, and the bus adds one exec.
  unchanged "environment" "${environment[@]}" -- sh -c 'env | LC_ALL=C sort'
}

# make replay's RECORDING and ARGS as given: make expands no $, the shell
# interprets no quote, ; or pattern in them, and ARGS is split at spaces. Its
# vornik here prints the arguments it gets.
cp -r "$work/tree" "$work/arguments_tree"
printf '#!/bin/sh\nprintf "<%%s>" "$@"\n' >"$work/arguments_tree/build/vornik"
recording="$work/my \$HOME \"bus\"; echo X"
cp "$work/bus.umockdev" "$recording"
status=0
# shellcheck disable=SC2016 # the $ is the point: make must not expand it
make -s -C "$work/arguments_tree" -o build replay RECORDING="$recording" \
  ARGS='--help; echo X * $(FOO) "a b"' >"$work/out" 2>"$work/err" || status=$?
total=$((total + 1))
# shellcheck disable=SC2016 # as above
if [ "$status" -eq 0 ] && [ ! -s "$work/err" ] &&
  [ "$(cat "$work/out")" = '<--help;><echo><X><*><$(FOO)><"a><b">' ]; then
  echo "ok   make replay's RECORDING and ARGS as given"
else
  echo "FAIL make replay's RECORDING and ARGS as given: status $status, arguments $(cat "$work/out")"
  sed 's/^/  err: /' "$work/err"
  failures=$((failures + 1))
fi

# make replay over a FIFO without a writer is refused at once: no step of its
# recipe opens it before the bus has looked at it.
status=0
timeout 20 "${replay[@]}" RECORDING="$work/fifo" >"$work/out" 2>"$work/err" || status=$?
total=$((total + 1))
if [ "$status" -eq 2 ] && grep -qF "$work/fifo: cannot read: a FIFO, not a regular file" "$work/err"; then
  echo "ok   make replay refuses a FIFO at once"
else
  echo "FAIL make replay refuses a FIFO at once: status $status"
  sed 's/^/  err: /' "$work/err"
  failures=$((failures + 1))
fi

echo "$((total - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
