#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/portable stops with its own message, status 1, before it installs
# anything, where it cannot build: on a machine without apt-get or dpkg, or
# both, and on one whose glibc is 2.38 or newer (Debian 13), for any
# architecture. With glibc 2.37 it goes on to install what it needs.
# It runs from a copy of scripts/ whose install-deps only says it was called
# and stops the run, with a dpkg-query that gives the machine's glibc.
#   portable_refuses_test.sh SOURCE_DIR
set -euo pipefail
shopt -s inherit_errexit
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin" "$work/bare" "$work/dpkg-only" "$work/apt-only"
cp -r "$1/scripts/portable" "$1/scripts/lib" "$work/tree/scripts/"
printf '#!/bin/sh\necho "install-deps $*" >>%s\nexit 1\n' "$work/installed" >"$work/tree/scripts/install-deps"
printf '#!/bin/sh\ncat %s\n' "$work/glibc" >"$work/bin/dpkg-query"
chmod +x "$work/tree/scripts/install-deps" "$work/bin/dpkg-query"
for tool in bash dirname; do ln -s "$(command -v "$tool")" "$work/bare/$tool"; done
ln -s "$(command -v dpkg)" "$work/bare/bash" "$work/bare/dirname" "$work/dpkg-only/"
ln -s "$(command -v apt-get)" "$work/bare/bash" "$work/bare/dirname" "$work/apt-only/"
logs=$work/logs
mkdir "$logs"
# shellcheck source=../scripts/lib/step.sh
source "$1/scripts/lib/step.sh"
trap 'rm -rf "$work"' EXIT
failures=0

# refuses PATH MESSAGE ARCH [GLIBC]: portable for ARCH with PATH, where libc6
# is at GLIBC (2.41-1), says MESSAGE, with status 1, and installs nothing.
refuses() {
  local said status=0
  rm -f "$work/installed"
  echo "${4:-2.41-1}" >"$work/glibc"
  said=$(PATH=$1 "$work/bare/bash" "$work/tree/scripts/portable" "$3" 2>&1) || status=$?
  echo "status $status, said: $said"
  [ ! -e "$work/installed" ] || { echo "ran $(cat "$work/installed")"; return 1; }
  [ "$status" -eq 1 ] && [[ $said == *"$2"* ]]
}
# goes_on GLIBC: portable for this machine, where libc6 is at GLIBC, goes on to install what it needs.
goes_on() {
  rm -f "$work/installed"
  echo "$1" >"$work/glibc"
  PATH=$work/bin:$PATH "$work/bare/bash" "$work/tree/scripts/portable" "$native" 2>&1 || true
  grep -x "install-deps portable $native" "$work/installed"
}
check() { step_apart "$@" || failures=$((failures + 1)); }
native=$(dpkg --print-architecture)
other=arm64
[ "$native" != arm64 ] || other=amd64
check "no apt-get" refuses "$work/bare" "this machine has no apt-get or dpkg" "$native"
check "dpkg without apt-get" refuses "$work/dpkg-only" "this machine has no apt-get or dpkg" "$native"
check "apt-get without dpkg" refuses "$work/apt-only" "this machine has no apt-get or dpkg" "$native"
check "this architecture where glibc is 2.41" refuses "$work/bin:$PATH" "this machine's glibc is 2.41-1" "$native"
check "another architecture where glibc is 2.41" refuses "$work/bin:$PATH" "this machine's glibc is 2.41-1" "$other"
check "glibc 2.38, the first refused" refuses "$work/bin:$PATH" "this machine's glibc is 2.38-1" "$native" 2.38-1
check "glibc 2.37 goes on" goes_on 2.37-1
[ "$failures" -eq 0 ]
