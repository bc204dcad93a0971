#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/install-deps on a machine with nothing installed, over stand-ins for
# dpkg-query and apt-get: each profile asks for its own packages and no others,
# and without apt-get it names what is missing and changes nothing.
#   install_deps_test.sh SCRIPT
# Each check is a string that check() evaluates, which shellcheck cannot follow.
# shellcheck disable=SC2034,SC2016
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 total=0

mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
exit 1
EOF
cat >"$work/bin/apt-get" <<EOF
#!/bin/sh
[ "\$1" = update ] || echo "\$*" >>"$work/asked"
EOF
# apt-cache madison: the archive has every package but those named in $work/absent.
cat >"$work/bin/apt-cache" <<EOF
#!/bin/sh
grep -qx "\$2" "$work/absent" 2>/dev/null || echo " \$2 | 1.0 | archive"
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*

check() {
  total=$((total + 1))
  if eval "$2"; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    failures=$((failures + 1))
  fi
}

# asked PROFILE: the packages that one run asked apt-get for, one a line.
asked() {
  rm -f "$work/asked"
  PATH=$work/bin:$PATH bash "$script" "$1" 2>/dev/null
  tr ' ' '\n' <"$work/asked" | grep -v -e '^-' -e '^install$' | sort
}

build=$(asked build)
package=$(asked package)
check=$(asked check)
test=$(asked test)
dev=$(asked dev)
release=$(asked release)
emulation=$(asked emulation)
check "build asks for the compiler and the hidapi headers" \
  '[[ $build == *g++* && $build == *cmake* && $build == *libhidapi-dev* ]]'
check "build asks for no test or developer tool" \
  '! grep -q -e gtest -e umockdev -e valgrind -e clang -e hyperfine -e python3 <<<"$build"'
check "package adds what builds the Debian package, and no test tool" \
  '[ "$(comm -23 <(echo "$build") <(echo "$package"))" = "" ] &&
   [[ $package == *dpkg-dev* && $package == *debhelper* ]] && ! grep -q -e gtest -e lintian <<<"$package"'
check "check adds each release's package checks to package" \
  '[ "$(comm -23 <(echo "$package") <(echo "$check"))" = "" ] &&
   [[ $check == *lintian* && $check == *devscripts* && $check == *appstream* ]] &&
   ! grep -q -e gtest -e clang <<<"$check"'
check "test adds the test tools and no developer tool" \
  '[ "$(comm -23 <(echo "$build") <(echo "$test"))" = "" ] &&
   [[ $test == *libgtest-dev* && $test == *umockdev* && $test == *valgrind* ]] &&
   ! grep -q -e clang -e hyperfine -e lintian <<<"$test"'
check "dev adds clang's runtime to the test tools and the package checks" \
  '[ "$(comm -23 <(printf "%s\n" "$test" "$check" | sort -u) <(echo "$dev"))" = "" ] &&
   [[ $dev == *libclang-rt-dev* ]]'
check "release asks for the chroot tools, and emulation adds qemu to them" \
  '[[ $release == *mmdebstrap* && $release == *piuparts* ]] && ! grep -q qemu <<<"$release" &&
   [ "$(comm -23 <(echo "$release") <(echo "$emulation"))" = "" ] && [[ $emulation == *qemu-user-static* ]]'
echo valgrind >"$work/absent"
test_without_valgrind=$(asked test)
check "an archive without valgrind (riscv64) still gets the other test tools" \
  '[ "$test_without_valgrind" = "$(grep -vx valgrind <<<"$test")" ]'
rm "$work/absent"
check "no package is named for one Debian release" \
  '! grep -E -e "-[0-9]+(-dev)?$" <<<"$dev" | grep -v "^libusb-1.0-0-dev$"'

# Without apt-get: only the shell and the few commands the script itself needs.
mkdir "$work/bare"
for tool in bash id; do ln -s "$(command -v "$tool")" "$work/bare/$tool"; done
rm -f "$work/asked"
PATH=$work/bare "$work/bare/bash" "$script" build >/dev/null 2>"$work/err"
status=$?
check "without apt-get it fails, names the packages and installs nothing" \
  '[ "$status" -ne 0 ] && grep -q "libhidapi-dev" "$work/err" && [ ! -e "$work/asked" ]'

echo "$((total - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
