#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the emulated USB bus alone, against the installed umockdev, without
# CMake: for the installed package's tests and for a cross build whose suite
# wants a bus that runs natively. It compiles the sources CMakeLists.txt lists
# beside it, and shows the compiler's output only on failure.
#   emubus/build.sh OUTPUT
set -euo pipefail
shopt -s inherit_errexit
here=$(dirname "$0")
output=$1
mapfile -t sources < <(sed -n '/^set(EMUBUS_SOURCES$/,/^)$/s/^  \([a-z_]*\.cpp\)$/\1/p' \
  "$here/CMakeLists.txt")
if [ ${#sources[@]} -eq 0 ]; then
  echo "build.sh: $here/CMakeLists.txt lists no sources in EMUBUS_SOURCES" >&2
  exit 1
fi
umockdev=$(pkg-config --cflags --libs umockdev-1.0)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# shellcheck disable=SC2086 # pkg-config's flags are separate words
if ! ${CXX:-g++} -std=c++20 -O2 -I"$here/.." -o "$output" "${sources[@]/#/$here/}" $umockdev \
  >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
