#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/lib/sources.sh, which portable and compat fetch their pinned sources
# with, over a stand-in mirror (file://) whose unstable has moved on: its sid is
# the host mirror's signed trixie index, which lists no hidapi 0.15.0, and its
# bookworm the signed bookworm index. Its pool holds libusb's .dsc as Debian
# has it, a tampered .debian.tar.xz, and no orig tarball. Skipped
# (tests/skip.sh) where the host mirror cannot be reached, and in the release
# tarball, which leaves packaging/upstream/ out.
#   sources_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
logs=$work/logs
mkdir "$logs"
# shellcheck source=../scripts/lib/step.sh
source "$source_dir/scripts/lib/step.sh"
# shellcheck source=skip.sh
source "$source_dir/tests/skip.sh"
trap 'rm -rf "$work"' EXIT
failures=0 total=0
standin=$work/mirror pool=$work/mirror/pool/main/libu/libusb-1.0

[ -d "$source_dir/packaging/upstream" ] ||
  { skipped "no packaging/upstream/ here (the release tarball leaves it out)" || exit; }
# shellcheck source=../scripts/lib/mirror.sh
host=$(source "$source_dir/scripts/lib/mirror.sh" && host_mirror) || { skipped "this machine's apt uses no Debian archive" || exit; }
download() { /usr/lib/apt/apt-helper download-file "$host$1" "$2" >/dev/null 2>"$work/err"; }
mkdir -p "$standin/dists" "$pool"
for suites in bookworm:bookworm trixie:sid; do
  mkdir -p "$standin/dists/${suites#*:}/main/source"
  for file in InRelease main/source/Sources.xz; do
    download "dists/${suites%:*}/$file" "$standin/dists/${suites#*:}/$file" ||
      { skipped "the host mirror's ${suites%:*} index cannot be fetched: $(cat "$work/err")" || exit; }
  done
done
download pool/main/libu/libusb-1.0/libusb-1.0_1.0.26-1.dsc "$pool/libusb-1.0_1.0.26-1.dsc" ||
  { skipped "the host mirror's libusb .dsc cannot be fetched: $(cat "$work/err")" || exit; }
echo tampered >"$pool/libusb-1.0_1.0.26-1.debian.tar.xz"

dsc="libusb-1.0 2:1.0.26-1 bookworm libusb-1.0_1.0.26-1.dsc 3d75673e367fab1d0ca1ef29276ff4ea31dd7678c9573c10975e8d80bdbd0b14"
orig="libusb-1.0 2:1.0.26-1 bookworm libusb-1.0_1.0.26.orig.tar.bz2 12ce7a61fc9854d1d2a1ffe095f7b5fac19ddba095c259e6067a46500381b5a5"
debian="libusb-1.0 2:1.0.26-1 bookworm libusb-1.0_1.0.26-1.debian.tar.xz fdf5de721b46c9f411f833f531176f93de9e2b15101d55a4bff36ea6af0e0226"
hidapi=$(grep '^hidapi ' "$source_dir/packaging/portable/sources")

# check NAME VERDICT: VERDICT on the last fetch, whose messages show where it fails.
check() {
  total=$((total + 1))
  step_apart "$1" shown_on_failure "$2" || failures=$((failures + 1))
}
shown_on_failure() { "$1" || { cat "$work/err"; return 1; }; }

# fetch PROJECT PIN…: the library, as portable calls it, for PROJECT's tree
# and the PINs, into $work/got; its status in $fetched, and its messages in $work/err.
fetch() {
  local project=$1
  shift
  rm -rf "$work/got"
  printf '%s\n' "$@" >"$work/pins"
  # shellcheck disable=SC2016 # expanded by the library's shell
  bash -c 'set -euo pipefail; project=$1
    source "$project/scripts/lib/sources.sh"
    sources_apt "$2/apt" "file://$2/mirror/" amd64 "$2/pins"
    fetch_pinned "$2/pins" "$2/got"' sh "$project" "$work" >/dev/null 2>"$work/err"
  fetched=$?
}
said() { grep -q "$1" "$work/err"; }
got() { echo "$1  $work/got/$2" | sha256sum --check --quiet --strict 2>/dev/null; }

# A tree of the project's scripts whose packaging/upstream/ holds FILE… (the
# tree's own copy, or with -: bytes of another hash).
tree_with() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/packaging/upstream"
  cp -r "$source_dir/scripts" "$work/tree/"
  local file
  for file in "$@"; do
    case $file in
      -*) echo tampered >"$work/tree/packaging/upstream/${file#-}" ;;
      *) cp "$source_dir/packaging/upstream/$file" "$work/tree/packaging/upstream/" ;;
    esac
  done
}

fetch "$source_dir" "$dsc" "$hidapi"
moved_on_serves_from_tree() {
  [ "$fetched" -eq 0 ] && got "${hidapi##* }" hidapi_0.15.0.orig.tar.gz && got "${dsc##* }" libusb-1.0_1.0.26-1.dsc &&
    said "hidapi_0.15.0.orig.tar.gz: the tree's copy, .*no signed index lists it" &&
    said "libusb-1.0_1.0.26-1.dsc: downloaded, .*a signed index lists it with that hash"
}
check "unstable moved on: hidapi 0.15.0 from the tree, libusb as the signed index lists it" moved_on_serves_from_tree

tree_with -libusb-1.0_1.0.26-1.dsc
fetch "$work/tree" "${dsc% *} $(sha256sum <<<tampered | cut -d' ' -f1)"
index_outranks_tree() {
  [ "$fetched" -ne 0 ] && said "signed index lists libusb-1.0_1.0.26-1.dsc with SHA-256 ${dsc##* }, not the pinned" &&
    [ ! -e "$work/got/libusb-1.0_1.0.26-1.dsc" ]
}
check "a tree copy the signed index lists with another hash is refused" index_outranks_tree

tree_with -hidapi_0.15.0.orig.tar.gz
fetch "$work/tree" "$hidapi"
tree_copy_is_pinned() { [ "$fetched" -ne 0 ] && said "hidapi_0.15.0.orig.tar.gz does not match its pinned SHA-256"; }
check "a tree copy with another hash than its pin is refused" tree_copy_is_pinned

tree_with
fetch "$work/tree" "$hidapi"
nowhere() { [ "$fetched" -ne 0 ] && said "no signed index lists hidapi_0.15.0.orig.tar.gz .*packaging/upstream/ has no copy"; }
check "a file no signed index lists and the tree lacks is refused" nowhere

fetch "$source_dir" "$orig"
failed_download() { [ "$fetched" -ne 0 ] && said "could not download libusb-1.0_1.0.26.orig.tar.bz2" && ! said "does not match"; }
check "a download that fails says so, and is no mismatch" failed_download

fetch "$source_dir" "$debian"
mismatch() { [ "$fetched" -ne 0 ] && said "download of libusb-1.0_1.0.26-1.debian.tar.xz does not match" && [ ! -e "$work/got/libusb-1.0_1.0.26-1.debian.tar.xz" ]; }
check "a download with another hash is refused and removed" mismatch

echo "$((total - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
