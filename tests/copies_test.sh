#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every copy of a fact that several files must state agrees with the one
# place the fact is kept: the release's version, CMake's project() version
# (the build's own, VERSION), and the newest glibc a portable binary may
# import, VORNIK_GLIBC_CEILING's default in CMakeLists.txt. Each copy is shown
# with what it says; one that cannot be read disagrees. A release tarball
# leaves debian/ and packaging/arch/ out (.gitattributes), so outside a git
# checkout a copy whose file is absent is shown as such, not failed.
#   copies_test.sh SOURCE_DIR VERSION
set -euo pipefail
shopt -s inherit_errexit
source_dir=$1 version=$2
failures=0

# first REGEX FILE: the first group of the file's first line that REGEX (an ERE) matches.
first() { sed -n -E "/$1/{s/.*$1.*/\\1/p;q}" "$source_dir/$2"; }

# agrees WANT FILE WHAT VALUE: one copy, shown, and counted when it says other than WANT.
agrees() {
  if [ "$4" = "$1" ]; then
    echo "ok    $2, $3: $4"
  else
    echo "FAIL  $2, $3: '$4', not $1"
    failures=$((failures + 1))
  fi
}

# left_out FILE WHAT: FILE is absent from the release tarball this is, which says so.
left_out() {
  [ ! -e "$source_dir/$1" ] && [ ! -e "$source_dir/.git" ] && echo "--    $1, $2: not in this release tarball"
}

# copy WANT FILE WHAT REGEX: the copy that REGEX reads from FILE.
copy() {
  left_out "$2" "$3" && return
  agrees "$1" "$2" "$3" "$(first "$4" "$2" 2>&1)"
}

echo "The version, $version (CMake's project()):"
# make dist and check-packages take the version from the Makefile; the rule
# that prints it is make's, not the shell's.
# shellcheck disable=SC2016
make_version=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s --no-print-directory -C "$source_dir" -f Makefile \
  -f <(printf 'print-version:\n\t@echo $(VERSION)\n') print-version 2>&1) || true
agrees "$version" Makefile VERSION "$make_version"
copy "$version" packaging/arch/PKGBUILD pkgver '^pkgver=(.*)$'
copy "$version" packaging/arch/.SRCINFO pkgver '^[[:space:]]+pkgver = (.*)$'
copy "$version" packaging/rpm/vornik.spec Version '^Version:[[:space:]]+(.*)$'
# The upstream version of the newest entry: the Debian revision and any epoch cut off.
debian=$(first '^vornik \(([^)]*)\)' debian/changelog 2>&1 || true)
debian=${debian#*:}
left_out debian/changelog "the newest entry" ||
  agrees "$version" debian/changelog "the newest entry" "${debian%-*}"
copy "$version" doc/vornik.1 ".TH's source" '^\.TH .*"vornik ([^"]*)"'
# AppStream lists every release; the newest is this one.
metainfo=packaging/vornik.metainfo.xml
if grep -q '<release[[:space:]]' "$source_dir/$metainfo"; then
  newest=$(grep -o '<release[[:space:]][^>]*version="[^"]*"' "$source_dir/$metainfo" |
    sed 's/.*version="//; s/"$//' | sort -V | tail -n 1)
  agrees "$version" "$metainfo" "the newest <release>" "$newest"
else
  echo "--    $metainfo: lists no <release>"
fi

ceiling=$(first '^set\(VORNIK_GLIBC_CEILING ([^ ]+) CACHE' CMakeLists.txt)
echo "The glibc ceiling, ${ceiling:-unreadable} (CMakeLists.txt's VORNIK_GLIBC_CEILING):"
[ -n "$ceiling" ] || { echo "FAIL  CMakeLists.txt sets no VORNIK_GLIBC_CEILING default"; exit 1; }
copy "$ceiling" scripts/check-imports "the default CEILING" '^ceiling=\$\{2:-([^}]*)\}$'
copy "$ceiling" scripts/check-imports "its header" 'up to CEILING \(([^;]*);'
# What the portable binary needs, as its users read it.
copy "$ceiling" README.md "Other distributions" 'GNU libc ([0-9.]+) or newer'
copy "$ceiling" packaging/portable/INSTALL "what the binary needs" 'GNU libc ([0-9.]+) or newer'

[ "$failures" -eq 0 ] || { echo "$failures copies disagree"; exit 1; }
