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
# the fixtures that make a pipe non-blocking or writes short, and the checks
# of reports, kills, recordings, CI's run, compat, rpmlint and lintian.
# Verdicts here are this script's own, not the reporter's it tests.
#   checks_test.sh SOURCE_DIR HARNESS VORNIK SHORT_WRITES [MEMCHECK…]
set -euo pipefail
shopt -s inherit_errexit
source_dir=$1 harness=$2 vornik=$3 short_writes=$4
shift 4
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

# CI's run in a tree of stand-ins, each of which fails when it is called as
# FAILING says ("make sanitize", "release-check sid amd64"): a step run in
# turn and a release check run beside the others each fail the run, and the
# table names them.
ci_with() {
  local tree=$work/ci tool
  rm -rf "$tree" && mkdir -p "$tree/.ci" "$tree/scripts/lib" "$tree/tests" "$tree/bin"
  cp "$source_dir/.ci/run" "$tree/.ci/"
  cp "$source_dir/scripts/lib/step.sh" "$tree/scripts/lib/"
  for tool in scripts/install-deps scripts/release-check scripts/check-packages scripts/check-portable \
    tests/relink_check.sh bin/make; do
    # shellcheck disable=SC2016 # expanded by the stand-in
    printf '#!/bin/sh\n[ "${0##*/} $*" != "$FAILING" ]\n' >"$tree/$tool"
    chmod +x "$tree/$tool"
  done
  FAILING=$1 PATH=$tree/bin:$PATH bash "$tree/.ci/run"
}
ci_table=$work/ci/build-release-check/ci/table
verdict 0 "CI: every step passes" ci_with ""
verdict 1 "CI: a failing step fails the run" ci_with "make sanitize"
verdict 0 "CI: the table says which" grep -q '^make sanitize .* FAIL (status 1)$' "$ci_table"
verdict 1 "CI: a failing release check fails the run" ci_with "release-check sid amd64"
verdict 0 "CI: the table says which" grep -q '^release-check sid amd64 .* FAIL (status 1)$' "$ci_table"

# compat in a tree of its own, over stand-ins for hidapi's sources and build,
# CMake (a cache naming the hidapi of PKG_CONFIG_PATH) and ctest, which fails
# for the build of the release FAILING names.
compat_with() {
  local tree=$work/compat
  rm -rf "$tree" && mkdir -p "$tree/scripts/lib" "$tree/bin"
  cp "$source_dir/scripts/compat" "$tree/scripts/"
  ln -s "$source_dir/scripts/lib/mirror.sh" "$tree/scripts/lib/"
  # shellcheck disable=SC2016 # expanded where the stand-ins run
  printf '%s\n' "source $(printf %q "$source_dir/scripts/lib/sources.sh")" \
    'host_mirror() { echo file:///nowhere; }' 'sources_apt() { :; }' \
    'fetch_pinned() {' '  local version file' '  while read -r _ version _ file _; do' \
    '    rm -rf "$2/tree" && mkdir -p "$2/tree/hidapi" && echo "${version%%-*}" >"$2/tree/hidapi/VERSION"' \
    '    tar -czf "$2/$file" -C "$2/tree" hidapi' '  done <"$1"' '}' \
    'build_hidapi() { mkdir -p "$3/lib" && : >"$3/lib/libhidapi-libusb.so.0"; }' >"$tree/scripts/lib/sources.sh"
  # shellcheck disable=SC2016
  printf '%s\n' '#!/bin/sh' 'readlink -f "${2%%/vornik/*}/prefix/lib/libhidapi-libusb.so.0"' \
    >"$tree/scripts/check-imports"
  # shellcheck disable=SC2016
  printf '%s\n' '#!/bin/sh' '[ "$1" = --preset ] || exit 0' 'mkdir -p "$4"' \
    'release=${PKG_CONFIG_PATH%%/prefix/lib/pkgconfig}' \
    'echo "HIDAPI_VERSION:INTERNAL=${release##*/hidapi-}" >"$4/CMakeCache.txt"' >"$tree/bin/cmake"
  # shellcheck disable=SC2016
  printf '%s\n' '#!/bin/sh' 'echo "Test project $2"' 'case $2 in */$FAILING/*) exit 1 ;; esac' >"$tree/bin/ctest"
  chmod +x "$tree/scripts/check-imports" "$tree/bin/cmake" "$tree/bin/ctest"
  FAILING=$1 PATH=$tree/bin:$PATH "$tree/scripts/compat"
}
verdict 0 "compat: every release's suite passes" compat_with none
verdict 1 "compat: a suite that fails against one release" compat_with hidapi-0.15.0
verdict 0 "compat: the failure names the release" grep -q 'the suite failed against hidapi 0.15.0$' "$work/log"

# check-packages' rpmlint step as its packager's machine runs it, here in this
# shell, over a stand-in rpmlint that says SUMMARY and exits STATUS: an error,
# a warning or a failing status fails it.
rpmlint_step=$(awk '/^step / { on = /^step rpmlint / } on' "$source_dir/scripts/check-packages")
rpmlint_says() {
  printf '#!/bin/sh\necho %q\nexit %s\n' "1 packages and 1 specfiles checked; $1, 0 filtered, 0 badness" "$2" \
    >"$work/bin/rpmlint"
  chmod +x "$work/bin/rpmlint"
  [ -n "$rpmlint_step" ] || { echo "check-packages has no rpmlint step"; return 2; }
  # shellcheck disable=SC2034,SC2317 # called and read by the step, through eval
  (
    step() { shift && "$@"; }
    as_packager() { bash -o pipefail -c "${1//\/tmp\//$work/}"; }
    rpms=$work version=0
    eval "$rpmlint_step"
  )
}
verdict 0 "rpmlint: no errors and no warnings" rpmlint_says "0 errors, 0 warnings" 0
verdict 1 "rpmlint: an error" rpmlint_says "1 errors, 0 warnings" 64
verdict 1 "rpmlint: a warning" rpmlint_says "0 errors, 1 warnings" 0
verdict 1 "rpmlint: a failing status, whatever its summary" rpmlint_says "0 errors, 0 warnings" 66
rm "$work/bin/rpmlint"

# sbuild runs lintian after the build, and a lintian that fails fails the
# build; lintian fails on an error, and on a warning.
lintian_fails_on() {
  perl -e 'do $ARGV[0] or die "$ARGV[0]: $@$!\n"; my @o = @$lintian_opts; my ($on) =
    map { $o[$_] eq "--fail-on" ? $o[$_ + 1] : $o[$_] =~ /^--fail-on=(.*)/ ? $1 : () } 0 .. $#o;
    print "run_lintian $run_lintian, lintian_require_success $lintian_require_success, --fail-on ", $on // "none", "\n";
    exit !($run_lintian && $lintian_require_success && grep { $_ eq $ARGV[1] } split /,/, $on // "")' \
    "$source_dir/scripts/debian/sbuildrc" "$1"
}
# The release tarball leaves scripts/debian/ out with debian/, and with it the
# release check that reads it.
if [ -e "$source_dir/scripts/debian/sbuildrc" ]; then
  verdict 0 "sbuild: a lintian error fails the build" lintian_fails_on error
  verdict 0 "sbuild: a lintian warning fails the build" lintian_fails_on warning
  verdict 1 "sbuild: a lintian note does not" lintian_fails_on info
else
  echo "no scripts/debian/sbuildrc here, as in a release tarball: no sbuild to check"
fi

# The Makefile's WERROR=ON configures vornik's compile lines with -Werror, and
# its default keeps warnings as warnings, as a user's build must. Both
# configure one build directory, the second over the first's cache.
werror_is() {
  local preset
  # shellcheck disable=SC2016 # make's own expansion
  preset=$(make -s -C "$source_dir" --eval='preset: ; @echo $(PRESET)' preset WERROR="$1")
  (cd "$source_dir" && cmake --preset "$preset" -B "$work/werror" -DBUILD_TESTING=OFF \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON) >"$work/werror.log" 2>&1
  grep -E '"command": .*/main\.cpp"' "$work/werror/compile_commands.json" >"$work/main.cpp.command"
  echo "WERROR=$1: preset $preset, main.cpp compiled with$(grep -oE ' -W[a-z=0-9-]*' "$work/main.cpp.command" | paste -sd '')"
  grep -qE ' -Werror( |")' "$work/main.cpp.command"
}
verdict 0 "WERROR=ON configures -Werror" werror_is ON
verdict 1 "WERROR=OFF does not" werror_is OFF

# Under CI, configuration fails for a label without tests: here memcheck's,
# with valgrind taken away.
without_valgrind() {
  VORNIK_CI=1 cmake -S "$source_dir" -B "$work/labels" -DVALGRIND=NO -DVORNIK_EMULATED_BUS="$harness" \
    >"$work/labels.log" 2>&1
}
verdict 1 "labels: under CI, no memcheck cases fail configuration" without_valgrind
verdict 0 "labels: the failure names the label" grep -q 'memcheck holds none' "$work/labels.log"
# And so does an emulated-bus case whose time limit cannot end it, over the
# same build directory with valgrind found again.
unlimited() {
  VORNIK_CI=1 cmake -S "$source_dir" -B "$work/labels" -UVALGRIND -DVORNIK_TEST_TIME_SCALE=0 \
    -DVORNIK_EMULATED_BUS="$harness" >"$work/labels.log" 2>&1
}
verdict 1 "time limits: under CI, a case without one fails configuration" unlimited
verdict 0 "time limits: the failure names the case" grep -q 'and e2e\.[a-z_.0-9]* has none' "$work/labels.log"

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
# A portable binary that needs the shared C++ runtime, under no ceiling.
printf 'int main() {}\n' >"$work/shared.cpp"
c++ -o "$work/shared-runtime" "$work/shared.cpp" -Wl,--no-as-needed -lstdc++
verdict 1 "check-imports: libstdc++.so.6, a library outside the list" \
  "$source_dir/scripts/check-imports" "$work/shared-runtime" none
verdict 0 "check-imports: the failure names it" grep -q 'may not: libstdc++\.so\.6$' "$work/log"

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
