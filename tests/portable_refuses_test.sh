#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/portable stops with its own message, status 1, before it installs
# anything, where it cannot build: on a machine without apt-get, and on one
# whose glibc is 2.38 or newer (Debian 13), for any architecture.
# It runs from a copy of scripts/ whose install-deps only says it was called,
# with a dpkg-query that gives the machine's glibc.
#   portable_refuses_test.sh SOURCE_DIR
set -euo pipefail
shopt -s inherit_errexit
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin" "$work/bare"
cp -r "$1/scripts/portable" "$1/scripts/lib" "$work/tree/scripts/"
printf '#!/bin/sh\necho "install-deps $*" >>%s\n' "$work/installed" >"$work/tree/scripts/install-deps"
printf '#!/bin/sh\necho 2.41-1\n' >"$work/bin/dpkg-query"
chmod +x "$work/tree/scripts/install-deps" "$work/bin/dpkg-query"
for tool in bash dirname; do ln -s "$(command -v "$tool")" "$work/bare/$tool"; done
logs=$work/logs
mkdir "$logs"
# shellcheck source=../scripts/lib/step.sh
source "$1/scripts/lib/step.sh"
trap 'rm -rf "$work"' EXIT
failures=0

# refuses PATH MESSAGE ARCH: portable for ARCH with PATH says MESSAGE, with
# status 1, and installs nothing.
refuses() {
  local said status=0
  rm -f "$work/installed"
  said=$(PATH=$1 "$work/bare/bash" "$work/tree/scripts/portable" "$3" 2>&1) || status=$?
  echo "status $status, said: $said"
  [ ! -e "$work/installed" ] || { echo "ran $(cat "$work/installed")"; return 1; }
  [ "$status" -eq 1 ] && [[ $said == *"$2"* ]]
}
check() { step_apart "$@" || failures=$((failures + 1)); }
native=$(dpkg --print-architecture)
other=arm64
[ "$native" != arm64 ] || other=amd64
check "no apt-get" refuses "$work/bare" "this machine has no apt-get or dpkg" "$native"
check "this architecture where glibc is 2.41" refuses "$work/bin:$PATH" "this machine's glibc is 2.41-1" "$native"
check "another architecture where glibc is 2.41" refuses "$work/bin:$PATH" "this machine's glibc is 2.41-1" "$other"
[ "$failures" -eq 0 ]
