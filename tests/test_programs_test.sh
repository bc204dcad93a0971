#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every program the packages' test runs call is one that the RPM and the Arch
# package bring into their builds. The programs are those at a command's place
# in each test's command and in each script that a test runs or that such a
# script runs or sources by its own directory, with each script's interpreter;
# each is found here, on PATH, and named by the Debian package that holds it.
# packaging/test-programs gives each such package the Fedora and the Arch
# package that bring the program; every one of those that the family's build
# root lacks must be in vornik.spec's BuildRequires or in the PKGBUILD's
# makedepends or checkdepends. A program that a test only hands on as an
# argument (signal_test.sh's make) is not found, and has its row by hand.
# Prints each program with its packages. Skipped (tests/skip.sh) without dpkg,
# and in the release tarball, which leaves the PKGBUILD out.
#   test_programs_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
shopt -s inherit_errexit
source_dir=$1 build_dir=$2
# shellcheck source=skip.sh
source "$source_dir/tests/skip.sh"
command -v dpkg-query >/dev/null || { skipped "no dpkg-query to name the packages that hold the programs" || exit; }
table=$source_dir/packaging/test-programs rpm_spec=$source_dir/packaging/rpm/vornik.spec
pkgbuild=$source_dir/packaging/arch/PKGBUILD
[ -f "$pkgbuild" ] || { skipped "no PKGBUILD here (a release tarball)" || exit; }

# commands_in: the words at a command's place in the shell text on standard
# input, comments and $'…' strings left out; quotes are dropped, so that the
# commands of an `sh -c` script count too.
commands_in() {
  # shellcheck disable=SC2016 # sed's patterns
  sed -e 's/^[[:space:]]*#.*$//' -e 's/[[:space:]]#[[:space:]].*$//' -e "s/\\\$'[^']*'/ /g" \
    -e "s/[\"'\`]/ /g" -e 's/\$(/ ; /g' -e 's/&&\|||\||\|;\|(\|)\|{\|}/ ; /g' -e 's/ -c / ; /g' |
    awk '{ start = 1
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^(;|then|do|else|elif|if|while|until|!|exec|command|--)$/) { start = 1; continue }
        if (!start || $i ~ /^[A-Za-z_][A-Za-z0-9_]*\+?=/ || $i ~ /^[0-9]*[<>]/) continue
        start = 0
        if ($i ~ /^[a-z][a-z0-9+._-]*$/) print $i
        if ($i == "env") start = 1
      } }'
}
# scripts_named_by SCRIPT: the scripts SCRIPT runs or sources from its own directory.
scripts_named_by() {
  local dir
  dir=$(dirname "$1")
  # shellcheck disable=SC2016 # the text the scripts hold
  grep -o '\$(dirname "\$0")/[^" )]*' "$1" | sed "s|^\$(dirname \"\$0\")|$dir|" || true
}

commands=$(ctest --test-dir "$build_dir" -N -V -LE 'tooling|memcheck' | sed -n 's/^[0-9]*: Test command: //p')
[ -n "$commands" ] || { echo "ctest lists no tests in $build_dir"; exit 1; }
declare -A seen=()
queue=() programs=()
while read -r first _; do programs+=("${first##*/}"); done <<<"$commands"
mapfile -t -O "${#programs[@]}" programs < <(commands_in <<<"$commands")
for word in $commands; do
  word=${word//\"/}
  [[ $word == "$source_dir"/* && -f $word && $(head -c 2 "$word") == '#!' ]] && queue+=("$word")
done
while [ "${#queue[@]}" -gt 0 ]; do
  script=$(realpath "${queue[0]}") queue=("${queue[@]:1}")
  [ -z "${seen[$script]:-}" ] || continue
  seen[$script]=1
  interpreter=$(sed -n '1s/^#![[:space:]]*\(\/usr\/bin\/env[[:space:]]\+\)\?\([^[:space:]]*\).*/\2/p' "$script")
  [ -z "$interpreter" ] || programs+=("${interpreter##*/}")
  if [[ $interpreter == */sh || $interpreter == *bash || $script == *.sh ]]; then
    functions=$(sed -n 's/^[[:space:]]*\([a-z_][a-z0-9_]*\)() {.*/\1/p' "$script")
    while read -r word; do
      grep -qxF -e "$word" <<<"$functions" || programs+=("$word")
    done < <(commands_in <"$script")
    mapfile -t -O "${#queue[@]}" queue < <(scripts_named_by "$script")
  fi
done

# The Fedora and Arch packages named: BuildRequires, and makedepends with checkdepends.
fedora=$(sed -n 's/^BuildRequires:[[:space:]]*\([^[:space:]]*\).*/\1/p' "$rpm_spec")
# shellcheck disable=SC2016 # expanded by the shell that reads the PKGBUILD
arch=$(bash -c 'source "$1" && printf "%s\n" "${makedepends[@]}" "${checkdepends[@]}"' sh "$pkgbuild" |
  sed 's/[<>=].*//')
builtins=$(compgen -b -k)
failed=0
declare -A checked=()
# The Debian package that holds each program here, through alternatives and
# merged-/usr links, which dpkg knows by either path: one query for them all.
declare -A path_of=() holder=()
for program in $(printf '%s\n' "${programs[@]}" | sort -u); do
  grep -qxF -e "$program" <<<"$builtins" && continue
  path=$(type -P "$program") || continue
  path_of[$program]=$(readlink -f "$path")
done
while IFS= read -r line; do
  holder[${line#*: }]=${line%%: *}
done < <(for path in "${path_of[@]}"; do echo "$path"; echo "/${path#/usr/}"; done |
  xargs dpkg-query -S 2>/dev/null || true)
for program in $(printf '%s\n' "${!path_of[@]}" | sort); do
  path=${path_of[$program]}
  package=${holder[$path]:-${holder[/${path#/usr/}]:-}}
  [ -n "$package" ] || { echo "FAIL $program: no Debian package holds $path"; failed=1; continue; }
  row=
  while read -r pattern fedora_package arch_package; do
    # shellcheck disable=SC2053 # the table's first column is a glob
    [[ $pattern == \#* || $package != $pattern ]] || { row="$fedora_package $arch_package"; break; }
  done <"$table"
  if [ -z "$row" ]; then
    echo "FAIL $program: $package has no row in packaging/test-programs"; failed=1; continue
  fi
  echo "$program: $package; Fedora ${row% *}, Arch ${row#* }"
  checked[$package]=$row
done
while read -r pattern fedora_package arch_package; do
  [[ $pattern == \#* || -z $pattern ]] && continue
  [ "$fedora_package" = - ] || grep -qxF -e "$fedora_package" <<<"$fedora" ||
    { echo "FAIL vornik.spec's BuildRequires lack $fedora_package ($pattern)"; failed=1; }
  [ "$arch_package" = - ] || grep -qxF -e "$arch_package" <<<"$arch" ||
    { echo "FAIL the PKGBUILD's makedepends and checkdepends lack $arch_package ($pattern)"; failed=1; }
done <"$table"
echo "${#checked[@]} Debian packages hold the programs of ${#seen[@]} scripts and the tests' commands"
exit "$failed"
