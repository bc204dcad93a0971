#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The checks' own verdicts, each given a run it must fail and one it must
# pass, so that a check weakened to pass everything cannot stay green:
# check_case.sh over the emulated bus (a wrong status, output or standard
# error), the step reporter (a failing step fails the run), the skip under CI,
# CI's plan (what fewer cores leave out), a label without tests under CI,
# the shellcheck test's count of scripts and its rule on pipes, and check-imports (a glibc
# symbol version past the ceiling, read whole and compared as a version),
# needed_order, the process and portable-refusal tests, memcheck as the bus
# cases run it and the sanitize preset's leak check, the test presets' count,
# and the fixtures that make a pipe non-blocking or writes short.
# Verdicts here are this script's own, not the reporter's it tests.
#   checks_test.sh SOURCE_DIR HARNESS SHORT_WRITES [MEMCHECK…]
set -euo pipefail
shopt -s inherit_errexit
source_dir=$1 harness=$2 short_writes=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# verdict WANT NAME COMMAND…: COMMAND must end with status WANT.
verdict() {
  local want=$1 name=$2 status=0
  shift 2
  "$@" >"$work/log" 2>&1 || status=$?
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
verdict 0 "step: the table keeps every step's line" grep -q '^one .* ok$' "$work/table"
verdict 3 "step_apart: a failing step's status" reporter "step_apart one sh -c 'exit 3'"
verdict 0 "step_apart: a failing step's line says FAIL" grep -q '^one .* FAIL (status 3)$' "$work/said"
verdict 1 "step_apart: the run goes on, and fails" reporter "step_apart one false || failed=1; step two true; exit \$failed"
verdict 0 "step_apart: the next step ran" grep -q '^two .* ok$' "$work/said"
verdict 0 "step: a step left out by name" reporter 'VORNIK_LEAVE_OUT=one; step one false'
verdict 1 "step: a step whose name is only part of one left out runs" reporter 'VORNIK_LEAVE_OUT="one more"; step one false'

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

# The test presets fail a run that finds no tests: the project's presets over
# a project that has none.
mkdir "$work/no-tests" && cp "$source_dir/CMakePresets.json" "$work/no-tests/"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(none LANGUAGES NONE)\nenable_testing()\n' \
  >"$work/no-tests/CMakeLists.txt"
no_tests() (cd "$work/no-tests" && cmake --preset werror >/dev/null && ctest --preset werror)
verdict 8 "test presets: a run that finds no tests fails" no_tests

# The build's warnings (this directory's build): the probe's unused parameter,
# which only -Wextra warns of, fails the werror build and no other.
probe_fails=0
[ "$(sed -n 's/^VORNIK_WERROR:BOOL=//p' ../CMakeCache.txt)" != ON ] || probe_fails=1
verdict "$probe_fails" "warnings: an unused parameter, as errors only under VORNIK_WERROR" \
  sh -c 'cmake --build .. --target warnings_probe >/dev/null || exit 1'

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
needed_order=$source_dir/tests/needed_order_test.sh
verdict 0 "needed_order: the libraries first, in order" "$needed_order" "$work/newer" libm.so.6 libc.so.6
verdict 1 "needed_order: the second library out of order" "$needed_order" "$work/newer" libm.so.6 libm.so.6
verdict 1 "needed_order: a library listed that is linked in" "$needed_order" "$work/newer" --not libc.so.6 libm.so.6
verdict 1 "check-imports: GLIBC_2.36 past a ceiling of 2.34" "$source_dir/scripts/check-imports" "$work/newer" 2.34
verdict 0 "check-imports: GLIBC_2.36 under a ceiling of 2.36" "$source_dir/scripts/check-imports" "$work/newer" 2.36
verdict 1 "check-imports: GLIBC_2.36 past a ceiling of 2.35" "$source_dir/scripts/check-imports" "$work/newer" 2.35

# process_test.sh fails a vornik whose help is another's, and
# portable_refuses_test.sh a portable that refuses with status 2.
printf '#!/bin/sh\necho "another help"\n' >"$work/vornik"
chmod +x "$work/vornik"
verdict 1 "process: a vornik whose help is another's" "$source_dir/tests/process_test.sh" "$work/vornik"
# That run left out the out-of-memory case, for a script. Natively and without
# the sanitizers, ctest's pattern for process (this directory's) fails such a run.
cp "$work/log" "$work/process.log"
process_json=$(ctest --show-only=json-v1 -R '^process$')
if [[ $process_json == *'"VORNIK_TEST_EMULATED=OFF"'*'"VORNIK_TEST_SANITIZE=OFF"'* ]]; then
  pattern=$(awk '/"FAIL_REGULAR_EXPRESSION"/ { found = 1 } found && /^ *"[^"]*"$/ { gsub(/^ *"|"$/, ""); print; exit }' \
    <<<"$process_json")
  verdict 0 "process: ctest fails a run that leaves out the out-of-memory case" \
    grep -qE "${pattern:-no pattern}" "$work/process.log"
fi
mkdir "$work/exits-2" && cp -r "$source_dir/scripts" "$work/exits-2/"
sed -i 's/^  exit 1$/  exit 2/' "$work/exits-2/scripts/portable"
verdict 1 "portable_refuses_early: a refusal with status 2" "$source_dir/tests/portable_refuses_test.sh" "$work/exits-2"

# The fixtures do what the cases that use them rely on: the slow reader's pipe
# does not block, and the short-writes library takes three bytes of six.
# shellcheck disable=SC2016 # perl's own variables
verdict 0 "slow_reader: the command's standard output does not block" "$source_dir/tests/e2e/slow_reader.pl" \
  perl -MFcntl -e 'exit !(fcntl(STDOUT, F_GETFL, 0) & O_NONBLOCK)'
takes_three() { [ "$(LD_PRELOAD=$short_writes perl -e 'print STDERR syswrite(STDOUT, "abcdef")' 2>&1 >/dev/null)" = 3 ]; }
verdict 0 "short_writes: a write of six bytes to standard output takes three" takes_three

# memcheck, as the bus cases run it, fails a read after free and a leak.
printf '#include <stdlib.h>\nvoid *kept;\nint main(void) { kept = malloc(4); kept = 0; return 0; }\n' >"$work/leaks.c"
if [ $# -gt 0 ]; then
  printf '#include <stdlib.h>\nint main(void) { int *p = malloc(4); free(p); return *p; }\n' >"$work/after_free.c"
  cc -o "$work/after_free" "$work/after_free.c"
  cc -o "$work/leaks" "$work/leaks.c"
  verdict 99 "memcheck: a read after free" "$@" "$work/after_free"
  verdict 99 "memcheck: a leak" "$@" "$work/leaks"
fi

# In the sanitizers' build, whose bus is built with them too, the test
# environment the sanitize preset gives fails a run that leaks.
harness_needs=$("$source_dir/scripts/check-imports" --needed "$harness")
if [[ $harness_needs == *libasan* ]]; then
  cc -fsanitize=address -o "$work/leaks" "$work/leaks.c"
  verdict 1 "sanitize: a leak fails the run" "$work/leaks"
fi

[ "$failures" -eq 0 ]
