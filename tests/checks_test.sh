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
#   checks_test.sh SOURCE_DIR HARNESS
set -euo pipefail
shopt -s inherit_errexit
source_dir=$1 harness=$2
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

# The package checks' verdicts (scripts/lib/artifact.sh and the tests it runs),
# each on a tree or file with the one fault it must find.
rooted() {
  rm -rf "$work/root" && mkdir -p "$work/root/$1" "$work/root/usr/share/metainfo"
  sed "$2" "$source_dir/udev/70-vornik.rules" >"$work/root/$1/70-vornik.rules"
  cp "$source_dir/packaging/vornik.metainfo.xml" "$work/root/usr/share/metainfo/org.vornik.vornik.metainfo.xml"
}
artifact() { bash -c "source '$source_dir/scripts/lib/artifact.sh' && \"\$@\"" artifact "$@"; }
rooted usr/lib/udev/rules.d ''
# udev's rule engine needs a mount namespace, which a user's chroot cannot make (skip.sh).
status=0
artifact artifact_rule "$work/root" >"$work/log" 2>&1 || status=$?
if [ "$status" -eq 77 ]; then
  echo "skip udev rule: $(grep -m1 '^skip: ' "$work/log")"
else
  verdict 0 "udev rule: tags the Glorious device alone" artifact artifact_rule "$work/root"
  rooted usr/lib/udev/rules.d 's/258a/258b/'
  verdict 1 "udev rule: another vendor's" artifact artifact_rule "$work/root"
  rooted usr/lib/udev/rules.d 's/"uaccess"/"uacess"/'
  verdict 1 "udev rule: a misspelt tag" artifact artifact_rule "$work/root"
fi
rooted usr/lib/x86_64-linux-gnu/udev/rules.d ''
verdict 1 "udev rule: where udev reads no rules" artifact artifact_rule "$work/root"
sed 's/258A/258B/' "$source_dir/packaging/vornik.metainfo.xml" >"$work/metainfo.xml"
verdict 1 "vendor: the metainfo's another" "$source_dir/tests/vendor_test.sh" "$source_dir/devices/vid.h" \
  "$source_dir/udev/70-vornik.rules" "$work/metainfo.xml"
verdict 1 "licence: a file without its text" artifact artifact_licence "$source_dir/README.md"
verdict 1 "NEEDED: libm.so.6 of no dependency" artifact artifact_needed "$work/newer" arch_owner glibc-not gcc-libs
verdict 0 "NEEDED: each of a dependency" artifact artifact_needed "$work/newer" arch_owner glibc
printf 'Label Time Summary:\ne2e     =   1.00 sec*proc (3 tests)\nunit    =   0.10 sec*proc (1 test)\n\n' >"$work/ctest.log"
verdict 0 "labels: each ran" artifact artifact_labels "$work/ctest.log" e2e unit
verdict 1 "labels: one not run" artifact artifact_labels "$work/ctest.log" e2e unit process
verdict 1 "hardening: a binary without immediate binding" "$source_dir/tests/hardening_test.sh" "$work/newer"

[ "$failures" -eq 0 ]
