# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the package checks: what a built package holds, read from the
# package itself, each function printing what it proved and failing otherwise.
artifact_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tests" && pwd)

# proved: what the last step (scripts/lib/step.sh) proved, from its log.
proved() { sed 's/^/    /' "${current_log:?}"; }

# The labels each package's own suite must run: all but the developer tools'
# (tooling, shellcheck) and, where valgrind is no dependency, memcheck.
# shellcheck disable=SC2034 # read by the scripts that source this
package_labels="e2e emubus install process unit"

# artifact_rule ROOT: the installed tree ROOT's udev rule, in udev's rule
# engine over the emulated bus, and its vendor and the metainfo's, which are
# the one vornik counts.
artifact_rule() {
  "$artifact_tests/udev_rule_test.sh" "$1" &&
    "$artifact_tests/vendor_test.sh" "$artifact_tests/../devices/vid.h" "$1"/usr/lib/udev/rules.d/70-vornik.rules \
      "$1"/usr/share/metainfo/org.vornik.vornik.metainfo.xml
}

# artifact_licence FILE: FILE, the licence as the package ships it, holds the
# project's MIT licence text.
artifact_licence() {
  [ -f "$1" ] || { echo "no licence file $1"; return 1; }
  local text
  text=$(sed -n '/^Permission is hereby granted/,$p' "$artifact_tests/../LICENSE" | tr -s ' \n' ' ')
  # Debian's copyright indents the text, with " ." for an empty line.
  tr -s ' \n' ' ' <"$1" | sed 's/ \. / /g' | grep -qF -e "$text" || { echo "$1 does not hold the MIT licence text"; return 1; }
  echo "licence: $1 holds the MIT licence text"
}

# artifact_needed BINARY MAP DEPENDENCY…: every soname BINARY lists in NEEDED is
# provided by one of the package's DEPENDENCY names, the package that MAP (a
# command given the soname) names.
artifact_needed() {
  local binary=$1 map=$2 soname owner needed
  shift 2
  needed=$("$artifact_tests/../scripts/check-imports" --needed "$binary") || return 1
  [ -n "$needed" ] || { echo "$binary lists no NEEDED library"; return 1; }
  echo "dependencies: $*"
  while read -r soname; do
    owner=$("$map" "$soname") || { echo "$soname: no package known to provide it"; return 1; }
    [[ " $* " == *" $owner "* ]] || { echo "$soname: provided by $owner, which is not a dependency"; return 1; }
    echo "NEEDED $soname: $owner"
  done <<<"$needed"
}

# Debian's owner of a soname, as dpkg knows it on this machine. The dynamic
# loader, which some architectures' binaries list (arm64's, for
# __stack_chk_guard), is the C library's on every architecture, and a foreign
# package's loader is not installed where it is checked.
debian_owner() {
  local owner soname=$1
  case $soname in ld-linux*.so.* | ld64.so.* | ld.so.*) soname=libc.so.6 ;; esac
  owner=$(dpkg -S "*/$soname" 2>/dev/null | grep -v -e '-dev[:,]' -e 'dbg' | sed -n '1s/[:,].*//p')
  [ -n "$owner" ] && echo "$owner"
}
# artifact_deb DEB ROOT: the .deb's Depends cover its binary's NEEDED, the C++
# runtime among them, shared, as Debian links its C++ programs.
artifact_deb() {
  local depends needed
  depends=$(dpkg-deb -f "$1" Depends | tr ',|' '\n' | sed 's/^ *//; s/[ :(].*//' | sort -u | paste -sd ' ')
  needed=$("$artifact_tests/../scripts/check-imports" --needed "$2/usr/bin/vornik") || return 1
  grep -qx 'libstdc++.so.6' <<<"$needed" || { echo "the C++ runtime is linked in: NEEDED has no libstdc++.so.6"; return 1; }
  # shellcheck disable=SC2086 # one name a word
  artifact_needed "$2/usr/bin/vornik" debian_owner $depends
}

# Arch's owner of each soname vornik may need.
arch_owner() {
  case $1 in
    libc.so.6 | libm.so.6) echo glibc ;;
    libstdc++.so.6 | libgcc_s.so.1) echo gcc-libs ;;
    libhidapi-libusb.so.0) echo hidapi ;;
    libusb-1.0.so.0) echo libusb ;;
    libudev.so.1) echo systemd-libs ;;
    *) return 1 ;;
  esac
}
# artifact_arch PACKAGE: the package's .PKGINFO depends cover its binary's
# NEEDED, and it ships the licence in /usr/share/licenses/vornik/.
artifact_arch() {
  local root
  root=$(mktemp -d)
  bsdtar -xf "$1" -C "$root" || return 1
  # shellcheck disable=SC2046 # one name a word
  artifact_needed "$root/usr/bin/vornik" arch_owner $(sed -n 's/^depend = \([^<>=]*\).*/\1/p' "$root/.PKGINFO") &&
    artifact_licence "$root/usr/share/licenses/vornik/LICENSE" && artifact_rule "$root" || return 1
  rm -rf "$root"
}

# artifact_rpm PACKAGE: the RPM's Requires name each soname of its binary's
# NEEDED, and its licence files hold the licence.
artifact_rpm() {
  local package root requires licence soname
  package=$(realpath "$1") root=$(mktemp -d)
  (cd "$root" && rpm2cpio "$package" | cpio -idm --quiet) || return 1
  requires=$(rpm -qp --requires "$1") || return 1
  while read -r soname; do
    grep -q "^${soname//./\\.}(" <<<"$requires" || { echo "NEEDED $soname: not in Requires"; return 1; }
    echo "NEEDED $soname: $(grep -m1 "^${soname//./\\.}(" <<<"$requires")"
  done <<<"$("$artifact_tests/../scripts/check-imports" --needed "$root/usr/bin/vornik")"
  licence=$(rpm -qp --licensefiles "$1") || return 1
  [ -n "$licence" ] || { echo "the RPM marks no licence file (%license)"; return 1; }
  echo "licence files: $licence"
  artifact_licence "$root$licence" && artifact_rule "$root" || return 1
  rm -rf "$root"
}

# artifact_labels LOG LABEL…: the ctest run in LOG ran tests of every LABEL,
# as its label summary counts them.
artifact_labels() {
  local log=$1 label count
  shift
  for label in "$@"; do
    count=$(sed -n '/^Label Time Summary:/,/^$/p' "$log" | sed -n "s/^$label *=.*(\([0-9]*\) tests\{0,1\})\$/\1/p" | head -n 1)
    [ "${count:-0}" -gt 0 ] || { echo "$log: no test of label $label ran"; return 1; }
    echo "label $label: $count tests ran"
  done
}
