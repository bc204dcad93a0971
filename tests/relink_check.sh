#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the relink recipe as a user reads it, in the RELINK file of the
# portable tarball, in a fresh Debian machine of each RELEASE (amd64): the
# commands are the file's indented lines after "the whole recipe is:", run
# in order from a directory holding the release tarball and the sources tar.
# The machine starts with empty package lists, as a fresh container does.
# The relinked binary must link libusb statically from the recipe's own
# build, be stripped as the shipped one is, and print over the emulated bus
# (built there from the release tarball) exactly what the tarball's binary
# prints.
#   tests/relink_check.sh [RELEASE…]   bookworm, trixie (default: both)
# Builds the tarballs of this tree first (scripts/portable amd64, make dist).
# Root; one line a step, each step's output in build-release-check/relink/.
set -euo pipefail
shopt -s inherit_errexit
releases=(bookworm trixie)
[ $# -eq 0 ] || releases=("$@")
project=$(cd "$(dirname "$0")/.." && pwd)
arch=amd64 release=${releases[0]} name=relink
# shellcheck source=../scripts/lib/chroot.sh
source "$project/scripts/lib/chroot.sh"
work=$(mktemp -d /var/tmp/vornik-relink.XXXXXX)
host_trees+=("$work")

tarballs() {
  portable=$("$project/scripts/portable" amd64 | tail -n 1)
  dist=$(make -s -C "$project" dist DIST_DIR="$logs/dist")
  sources=${portable%-amd64.tar.gz}-sources.tar
  tree=$(basename "$dist" .tar.gz)
  tar -xzf "$portable" -C "$work"
  chown -R "$builder:" "$work"
  shipped=$(echo "$work"/vornik-*-linux-amd64)
  # The recipe, from the file the tarball gives the user.
  sed -n '/the whole recipe is:$/,/^[^ ]/s/^    //p' "$shipped/RELINK" >"$work/recipe.sh"
  [ -s "$work/recipe.sh" ] || { echo "no recipe in $shipped/RELINK" >&2; return 1; }
  cat "$work/recipe.sh"
}
cases=(typical unicode hostile topology shapes large)

fresh_machine() {
  new_machine "$(tarball "vornik/$release-$arch-relink.tar" apt sudo,ca-certificates)"
  as_builder mkdir "$machine/root/relink"
  copy_in "$dist" "$sources" "$work/recipe.sh" "$shipped/vornik" /root/relink/
  inside "$machine" "rm -rf /var/lib/apt/lists/* /var/cache/apt/*.bin"
}
recipe() { inside "$machine" "cd relink && bash -ex recipe.sh"; }
# What was linked: no shared libusb or hidapi, the recipe's libusb.a, and no symbol table.
linked() {
  inside "$machine" "cd relink && $tree/scripts/check-imports vornik-build/vornik none &&
    ! $tree/scripts/check-imports --needed vornik-build/vornik | grep -E 'libusb|hidapi|stdc' &&
    ! readelf -S -W vornik-build/vornik | grep -F .symtab &&
    grep '^pkgcfg_lib_' vornik-build/CMakeCache.txt &&
    ldd --version | sed -n 1p && gcc -dumpfullversion"
}
# Both binaries over the same emulated bus, each against the suite's expected report.
same_reports() {
  inside "$machine" "apt-get install -y -qq --no-install-recommends umockdev libumockdev-dev >/dev/null &&
    cd relink && $tree/emubus/build.sh ./emulated_bus &&
    for case in ${cases[*]}; do for binary in ./vornik ./vornik-build/vornik; do
      $tree/tests/e2e/check_case.sh ./emulated_bus $tree/tests/e2e/cases/\$case.bus \
        $tree/tests/e2e/cases/\$case.out -- \$binary || exit 1
    done; echo \"\$case: the same report from both\"; done"
}

step tarballs tarballs
say "$(basename "$portable"): sha256 $(cut -d' ' -f1 "$portable.sha256")"
for release in "${releases[@]}"; do
  # shellcheck disable=SC2034 # read by lib/step.sh
  printf -v step_prefix '%-15s ' "relink $release"
  step "fresh machine" fresh_machine
  step "recipe" recipe
  step "linked" linked
  say "$release: glibc and GCC: $(tail -n 2 "$logs/linked.log" | paste -sd ' ')"
  step "same reports" same_reports
done
say "pass in $(minutes $((SECONDS - started)))"
