#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A build where the compiler has no static C++ runtime, as on Fedora or RHEL
# without libstdc++-static: libstdc++.a is hidden in a mount namespace of this
# test's own. Configuration must say in one line that the runtime is
# linked shared, the build must pass, the binary must need libstdc++.so.6, and
# over the emulated bus it must print what the suite's cases expect; and
# configuration must refuse an unwinder setting, which a shared runtime rules out.
#   shared_runtime_test.sh SOURCE_DIR HARNESS CASES_DIR CASE…
# Skips (tests/skip.sh) where no mount namespace can be made here.
set -euo pipefail
shopt -s inherit_errexit
# shellcheck source=skip.sh
source "$(dirname "$0")/skip.sh"
if [ "${1:-}" = --hidden ]; then
  # In the namespace: the static runtime is an empty file, which no link accepts.
  mount --bind /dev/null "$("${CXX:-c++}" -print-file-name=libstdc++.a)"
  cmake -S "$2" -B "$3" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$3.configure.log"
  cmake --build "$3" -j 4 --target vornik >"$3.build.log"
  # The runtime linked shared brings its unwinder, and a setting of it is refused.
  if cmake -S "$2" -B "$3-unwinder" -DBUILD_TESTING=OFF -DVORNIK_UNWINDER=shared >"$3.unwinder.log" 2>&1; then
    exit 1
  fi
  exit
fi
source_dir=$1 harness=$2 cases=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
namespace=(unshare --mount)
[ "$(id -u)" -eq 0 ] || namespace=(unshare --map-root-user --mount)
"${namespace[@]}" true 2>/dev/null || { skipped "no mount namespace here" || exit; }

build=$work/build
"${namespace[@]}" "$0" --hidden "$source_dir" "$build" ||
  { cat "$build".*.log; exit 1; }
failed=0
said=$(grep -c 'cannot be linked statically.*links it shared' "$build.configure.log" || true)
[ "$said" = 1 ] || { echo "configure said it $said times, want once:"; cat "$build.configure.log"; failed=1; }
grep -q 'VORNIK_UNWINDER=shared applies only where' "$build.unwinder.log" ||
  { echo "VORNIK_UNWINDER=shared was not refused:"; cat "$build.unwinder.log"; failed=1; }
needed=$("$source_dir/scripts/check-imports" --needed "$build/vornik" | paste -sd ' ')
echo "$build/vornik NEEDED: $needed"
[[ " $needed " == *" libstdc++.so.6 "* ]] || { echo "the binary does not link libstdc++.so.6"; failed=1; }
for case in "$@"; do
  "$cases/check_case.sh" "$harness" "$cases/cases/$case.bus" "$cases/cases/$case.out" -- "$build/vornik" ||
    { echo "case $case"; failed=1; }
done
exit "$failed"
