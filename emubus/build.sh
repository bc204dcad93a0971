#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the emulated USB bus alone, against the installed umockdev, without
# CMake: for the installed package's tests and for a cross build whose suite
# wants a bus that runs natively. It compiles the sources CMakeLists.txt lists
# beside it, every line of its EMUBUS_SOURCES but blank lines and comments
# (vornik's text/ escaping among them, as ../text/…), and refuses a line that
# names no source file rather than leave it out. It shows the compiler's output only
# on failure.
#   emubus/build.sh OUTPUT
set -euo pipefail
shopt -s inherit_errexit
here=$(dirname "$0")
output=$1
mapfile -t lines < <(sed -n '/^set(EMUBUS_SOURCES$/,/^)$/{/^set(EMUBUS_SOURCES$/d;/^)$/d;p;}' \
  "$here/CMakeLists.txt")
sources=()
for line in "${lines[@]}"; do
  read -r source rest <<<"$line" || true
  [[ -z ${source:-} || $source == \#* ]] && continue
  if [ -n "${rest:-}" ] || [ ! -f "$here/$source" ]; then
    echo "build.sh: $here/CMakeLists.txt: EMUBUS_SOURCES holds '$line', not one source of $here" >&2
    exit 1
  fi
  sources+=("$here/$source")
done
if [ ${#sources[@]} -eq 0 ]; then
  echo "build.sh: $here/CMakeLists.txt lists no sources in EMUBUS_SOURCES" >&2
  exit 1
fi
umockdev=$(pkg-config --cflags --libs umockdev-1.0)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# shellcheck disable=SC2086 # pkg-config's flags are separate words
if ! ${CXX:-g++} -std=c++20 -O2 -I"$here/.." -o "$output" "${sources[@]}" $umockdev \
  >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
