#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The checks' own verdicts, each given a run it must fail and one it must
# pass, so that a check weakened to pass everything cannot stay green:
# check_case.sh over the emulated bus (a wrong status, output or standard
# error), the step reporter (a failing step fails the run), the skip under CI,
# CI's plan (what fewer cores leave out), a label without tests under CI,
# the shellcheck test's count of scripts and its rule on pipes, and check-imports (a glibc
# symbol version past the ceiling, read whole and compared as a version).
# Verdicts here are this script's own, not the reporter's it tests.
#   checks_test.sh SOURCE_DIR HARNESS VORNIK
set -euo pipefail
shopt -s inherit_errexit
source_dir=$1 harness=$2 vornik=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# Stand-ins for the tools a check calls go first on PATH.
mkdir "$work/bin"
export PATH=$work/bin:$PATH

# verdict WANT NAME COMMAND…: COMMAND must end with status WANT. What it
# said is in $work/log once it has ended, for the next verdict to read.
verdict() {
  local want=$1 name=$2 status=0
  shift 2
  "$@" >"$work/log.new" 2>&1 || status=$?
  mv "$work/log.new" "$work/log"
  if [ "$status" -eq "$want" ]; then
    echo "ok   $name"
  else
    echo "FAIL $name: status $status, want $want"
    sed 's/^/  /' "$work/log"
    failures=$((failures + 1))
  fi
}

cases=$source_dir/tests/e2e/cases
# on_empty_bus SCRIPT: a stand-in for vornik over the empty bus, through check_case.sh.
on_empty_bus() {
  "$source_dir/tests/e2e/check_case.sh" "$harness" "$cases/empty.bus" "$cases/empty.out" -- sh -c "$1"
}
report=$(cat "$cases/empty.out")
verdict 0 "check_case: the report, status 0" on_empty_bus "echo '$report'"
verdict 1 "check_case: the report, status 3" on_empty_bus "echo '$report'; exit 3"
verdict 1 "check_case: another report" on_empty_bus "echo 'Found 1 Glorious devices.'"
verdict 1 "check_case: the report and standard error" on_empty_bus "echo '$report'; echo x >&2"
verdict 1 "check_case: the report with a trailing space" on_empty_bus "echo '$report '"
verdict 1 "check_case: the report without its last newline" on_empty_bus "printf %s '$report'"

# A kill that never lands, on a command that ends at once, proves nothing.
verdict 1 "kill_test: no kill lands" "$source_dir/tests/e2e/kill_test.sh" "$harness" true "$cases/empty.bus"
verdict 0 "kill_test: the failure says so" grep -q '^FAIL no kill came before' "$work/log"

# The recording steps' own status counts, though what they wrote replays well:
# the harness's --record, and umockdev-record.
# shellcheck disable=SC2016 # expanded by the stand-in
printf '#!/bin/sh\n[ "$1" != --record ] || { %q "$@"; exit 1; }\nexec %q "$@"\n' "$harness" "$harness" \
  >"$work/records-and-fails"
chmod +x "$work/records-and-fails"
verdict 1 "round_trip: a failing --record" "$source_dir/tests/e2e/round_trip.sh" "$work/records-and-fails" \
  "$cases/empty.bus" "$cases/empty.out" -- cat "$cases/empty.out"
printf '#!/bin/sh\n%q "$@" && exit 1\n' "$(command -v umockdev-record)" >"$work/bin/umockdev-record"
chmod +x "$work/bin/umockdev-record"
verdict 1 "umockdev_record: a failing umockdev-record" "$source_dir/tests/e2e/umockdev_record_test.sh" \
  "$harness" "$cases/typical.bus" "$cases/typical.out" -- cat "$cases/typical.out"
rm "$work/bin/umockdev-record"

# The process test over a stand-in for vornik whose listing ends with COUNT
# in the count line; the rest is vornik's own. The probe stands in too, so
# that the listing is checked here whether the library starts or not.
count_is() {
  printf '#!/bin/sh\n[ "$*" != "foo bar" ] || { echo "Found %s Glorious devices."; exit 0; }\nexec %q "$@"\n' \
    "$1" "$vornik" >"$work/counts"
  chmod +x "$work/counts"
  "$source_dir/tests/process_test.sh" "$work/counts" "$(type -P true)"
}
verdict 1 "process: a count line whose count is no number" count_is x
verdict 0 "process: the count line's case is the one that fails" grep -q '^listing ends with the count .* FAIL' "$work/log"
verdict 1 "process: a count line with no count" count_is ""
count_is 12 >"$work/log" 2>&1 || true
verdict 0 "process: a count line with a count passes" grep -q '^listing ends with the count .* ok$' "$work/log"

# reporter STEPS: a script that runs STEPS with the step reporter; what it
# said stays in $work/said.
reporter() {
  local status=0
  printf 'logs=%q\nsource %q\n%s\n' "$work" "$source_dir/scripts/lib/step.sh" "$1" >"$work/reporter"
  bash -euo pipefail "$work/reporter" >"$work/said" 2>&1 || status=$?
  cat "$work/said"
  return "$status"
}
verdict 0 "step: steps that pass" reporter 'step one true; step two true'
verdict 1 "step: a failing step fails the run" reporter 'step one false; step two true'
verdict 0 "step: a failing step's line says FAIL" grep -q '^one .* FAIL (status 1)$' "$work/said"
verdict 3 "step_apart: a failing step's status" reporter "step_apart one sh -c 'exit 3'"
verdict 1 "step_apart: the run goes on, and fails" reporter "step_apart one false || failed=1; step two true; exit \$failed"
verdict 0 "step_apart: the next step ran" grep -q '^two .* ok$' "$work/said"
verdict 0 "step: a step left out by name" reporter 'VORNIK_LEAVE_OUT=one; step one false'

skip_with() { env -u VORNIK_CI ${1:+VORNIK_CI=$1} bash -c "source '$source_dir/tests/skip.sh'; skipped 'a reason'"; }
verdict 77 "skip: outside CI" skip_with ""
verdict 1 "skip: under CI" skip_with 1

# CI's plan on a machine whose nproc says CORES: only below 8 cores is the
# arm64 machine's make test left out.
plan_on() {
  mkdir -p "$work/cores-$1"
  printf '#!/bin/sh\necho %s\n' "$1" >"$work/cores-$1/nproc"
  chmod +x "$work/cores-$1/nproc"
  [ "$(PATH=$work/cores-$1:$PATH bash "$source_dir/.ci/run" --plan)" = "left out: $2" ]
}
verdict 0 "CI on 15 cores leaves nothing out" plan_on 15 nothing
verdict 0 "CI on 8 cores leaves nothing out" plan_on 8 nothing
verdict 0 "CI on 2 cores leaves out the arm64 machine's make test" plan_on 2 "make test"

# Under CI, configuration fails for a label without tests: here memcheck's,
# with valgrind taken away.
without_valgrind() {
  VORNIK_CI=1 cmake -S "$source_dir" -B "$work/labels" -DVALGRIND=NO -DVORNIK_EMULATED_BUS="$harness" \
    >"$work/labels.log" 2>&1
}
verdict 1 "labels: under CI, no memcheck cases fail configuration" without_valgrind
verdict 0 "labels: the failure names the label" grep -q 'memcheck holds none' "$work/labels.log"

# The shellcheck test over a tree of one script, with a stand-in shellcheck:
# a bash script is checked, and a dash script, which its pattern misses, must
# fail the count in each folder the count covers.
printf '#!/bin/sh\necho "version: stand-in"\n' >"$work/shellcheck"
chmod +x "$work/shellcheck"
# A bash script that may lose a status in a pipe fails too, and so does a sh
# script with a pipe.
shellcheck_over() {
  rm -rf "$work/tree" && mkdir -p "$work/tree/scripts" "$work/tree/.ci" "$work/tree/tests"
  printf '#!%s\n%s\n' "$2" "${3-set -euo pipefail}" >"$work/tree/$1/x"
  "$source_dir/tests/shellcheck_test.sh" "$work/shellcheck" "$work/tree"
}
verdict 0 "shellcheck: a bash script in scripts/ is checked" shellcheck_over scripts /bin/bash
for dir in scripts .ci tests; do
  verdict 1 "shellcheck: a dash script in $dir/ is not, which fails the count" shellcheck_over "$dir" /bin/dash
done
verdict 1 "shellcheck: a bash script without pipefail fails" shellcheck_over scripts /bin/bash 'set -eu'
verdict 0 "shellcheck: a sh script without a pipe passes" shellcheck_over tests /bin/sh 'a || b'
verdict 1 "shellcheck: a sh script with a pipe fails" shellcheck_over tests /bin/sh 'a | tee b'

# A program that imports arc4random, of GLIBC_2.36, and openat, of GLIBC_2.4
# on amd64, which read as text would pass for the newer; it needs libm, then libc.
printf '#include <fcntl.h>\n#include <stdlib.h>\nint main(void) { return (int)arc4random() + openat(0, "", 0); }\n' \
  >"$work/newer.c"
cc -o "$work/newer" "$work/newer.c" -Wl,--no-as-needed -lm
needed_is() { local listed; listed=$("$source_dir/scripts/check-imports" --needed "$work/newer") && [ "$listed" = "$1" ]; }
verdict 0 "check-imports --needed: every entry, in order, one a line" needed_is $'libm.so.6\nlibc.so.6'
verdict 1 "check-imports: GLIBC_2.36 past a ceiling of 2.34" "$source_dir/scripts/check-imports" "$work/newer" 2.34
verdict 0 "check-imports: GLIBC_2.36 under a ceiling of 2.36" "$source_dir/scripts/check-imports" "$work/newer" 2.36
verdict 1 "check-imports: GLIBC_2.36 past a ceiling of 2.35" "$source_dir/scripts/check-imports" "$work/newer" 2.35
# A portable binary that needs the shared C++ runtime, under no ceiling.
printf 'int main() {}\n' >"$work/shared.cpp"
c++ -o "$work/shared-runtime" "$work/shared.cpp" -Wl,--no-as-needed -lstdc++
verdict 1 "check-imports: libstdc++.so.6, a library outside the list" \
  "$source_dir/scripts/check-imports" "$work/shared-runtime" none
verdict 0 "check-imports: the failure names it" grep -q 'may not: libstdc++\.so\.6$' "$work/log"

[ "$failures" -eq 0 ]
