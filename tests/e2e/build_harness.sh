#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the emulated USB bus alone, against the installed umockdev, without
# CMake: for the installed package's tests and for a cross build whose suite
# wants a bus that runs natively. Prints the compiler's output only on failure.
#   build_harness.sh OUTPUT
set -eu
e2e=$(dirname "$0")
log=$1.log
# shellcheck disable=SC2046
if ! ${CXX:-g++} -std=c++20 -O2 -I"$e2e/../.." -o "$1" "$e2e"/*.cpp \
  $(pkg-config --cflags --libs umockdev-1.0) >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
rm -f "$log"
