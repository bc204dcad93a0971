#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The hardening of a built vornik, read from the binary: immediate binding
# (BIND_NOW, or NOW in FLAGS_1), a read-only relocation segment (GNU_RELRO), a
# position-independent executable (type DYN), a stack that is not executable,
# and the stack protector's import. It prints those, the fortified calls it
# imports (vornik makes none that _FORTIFY_SOURCE checks) and the x86 feature
# note, which glibc's own start files drop on Debian (doc/packaging.md).
# With COMPILE_LINES (compile_commands.json, or a verbose build's log) and the
# compiler CXX, every compile line of vornik's own sources also holds each
# flag of HARDENING_FLAGS that CXX takes, and HARDENING_FLAGS holds each of
# Debian's (hardening=+all of dpkg 1.22).
#   hardening_test.sh BINARY [HARDENING_FLAGS COMPILE_LINES CXX]
set -euo pipefail
shopt -s inherit_errexit
binary=$1
failed=0
# fails WHAT: says so, and fails the test at its end.
fails() { echo "FAIL: $*"; failed=1; }

dynamic=$(readelf -dW "$binary") segments=$(readelf -lW "$binary") header=$(readelf -hW "$binary")
imports=$(readelf --dyn-syms -W "$binary" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')
if grep -Eq '\(FLAGS\) +.*BIND_NOW|\(FLAGS_1\) +Flags:.* NOW' <<<"$dynamic"; then echo "$binary: immediate binding"; else fails "no immediate binding (BIND_NOW)"; fi
if grep -q ' GNU_RELRO ' <<<"$segments"; then echo "$binary: GNU_RELRO"; else fails "no GNU_RELRO segment"; fi
if grep -q 'Type: *DYN ' <<<"$header"; then echo "$binary: position-independent (DYN)"; else fails "not position-independent"; fi
stack=$(awk '$1 == "GNU_STACK" { print $7 }' <<<"$segments")
if [ "$stack" = RW ]; then echo "$binary: stack RW, not executable"; else fails "stack ${stack:-without GNU_STACK}"; fi
if grep -qx __stack_chk_fail <<<"$imports"; then echo "$binary: stack protector (__stack_chk_fail)"; else fails "no stack protector (__stack_chk_fail)"; fi
echo "$binary: fortified calls: $(grep -x '__.*_chk' <<<"$imports" | grep -vx __stack_chk_fail | paste -sd ' ' | grep . || echo none)"
echo "$binary: $(readelf -nW "$binary" | grep -E -o '(x86|AArch64) feature: .*' || echo 'no x86 or AArch64 feature note')"

if [ $# -eq 4 ]; then
  flags_file=$2 lines=$3 cxx=$4
  mapfile -t wanted < <(grep '^-' "$flags_file")
  # Debian's hardening=+all since dpkg 1.22, written out: the packages' builds
  # on other families have no dpkg-buildflags to ask.
  debian="-fstack-protector-strong -fstack-clash-protection -fcf-protection -mbranch-protection=standard"
  for flag in $debian; do
    printf '%s\n' "${wanted[@]}" | grep -qxF -e "$flag" || fails "$flags_file lacks Debian's $flag"
  done
  echo "$flags_file: ${wanted[*]}"
  # vornik's own objects, not the tests' or the emulated bus's, which compiles
  # some of text/ too.
  compiles=$(grep -E -e ' -o CMakeFiles/vornik(_core|_cli|_text)?\.dir/[^ ]*\.o -c ' "$lines" || true)
  [ -n "$compiles" ] || fails "$lines holds no compile line of vornik's sources"
  echo "$(wc -l <<<"$compiles") compile lines of vornik's sources in $lines"
  for flag in "${wanted[@]}"; do
    if ! "$cxx" -Werror "$flag" -x c++ -c -o /dev/null /dev/null 2>/dev/null; then
      echo "$flag: $cxx does not take it"
    elif missing=$(grep -vF -e " $flag " <<<"$compiles"); then
      fails "$flag missing from $(wc -l <<<"$missing") compile lines, the first: $(head -n 1 <<<"$missing")"
    else
      echo "$flag: on every compile line"
    fi
  done
fi
exit "$failed"
