#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/install-deps over stand-ins for apt-get: each profile asks apt-get to
# satisfy debian/control's Build-Depends with the right build profile, and its
# own tools; the real apt-get, told that nothing is installed, resolves what a
# fresh machine would get; a tree without debian/ (a release tarball) asks for
# the same; a user who is not root installs through sudo in each sudoers shape,
# asked for a password once at most, and one without sudo, or whom sudo
# refuses, is told the command to run as root (status 3); no install lets a
# package ask a question; a command line it cannot read gives the usage; and
# without apt-get the script names what is missing and installs nothing.
#   install_deps_test.sh SCRIPT
# Each check is a string that check() evaluates, which shellcheck cannot follow.
# shellcheck disable=SC2016,SC2034
set -uo pipefail
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# A release tarball has no debian/, and its copy of Build-Depends in its place.
control=$(dirname "$(dirname "$script")")/debian/control
[ -e "$control" ] || control=$(dirname "$(dirname "$script")")/packaging/build-depends
work=$(mktemp -d)
logs=$work/logs
mkdir "$logs"
# shellcheck source=../scripts/lib/step.sh
source "$(dirname "$script")/lib/step.sh"
# shellcheck source=skip.sh
source "$(dirname "$0")/skip.sh"
trap 'rm -rf "$work"' EXIT
failures=0 total=0

# apt-get: a simulation (-s) would install every dependency it is given, or
# nothing once $work/present exists; anything else but update is recorded,
# one argument a line. dpkg-checkbuilddeps: the real one, over a dpkg database
# of its own, where nothing is installed unless a case installs it.
mkdir "$work/bin"
cat >"$work/bin/apt-get" <<EOF
#!/usr/bin/env bash
[[ " \$* " == *" update "* ]] && exit 0
if [[ " \$* " == *" -s "* ]]; then
  echo >>"$work/simulated"
  [ -e "$work/present" ] && exit 0
  for argument in "\$@"; do
    case \$argument in -* | satisfy) ;; *) echo "Inst \${argument%% *} (1.0 archive)" ;; esac
  done
  exit 0
fi
printf '%s\n' "\$@" >>"$work/asked"
EOF
mkdir "$work/dpkg"
: >"$work/dpkg/status"
cat >"$work/bin/dpkg-checkbuilddeps" <<EOF
#!/bin/sh
exec $(command -v dpkg-checkbuilddeps) --admindir="$work/dpkg" "\$@"
EOF
# Each sudoers shape, through a stand-in sudo named by its shape, which keeps
# no environment but PATH (env_reset) and says what it ran and when it asked
# for a password. A password is typed only where $work/terminal exists, and
# once: the timestamp lets the user in after it.
#   nopasswd            every entry of the user's is NOPASSWD
#   nopasswd-and-group  NOPASSWD: ALL for the user, and %sudo's ALL, which asks:
#                       sudo -v needs a password there (verifypw all), commands do not
#   password            every entry asks
#   refusing            the user is not in sudoers
# Any other name is a passwordless sudoer, as $work/bin/sudo is for a user who
# is not root running this test.
mkdir "$work/sudoers"
cat >"$work/sudoers/nopasswd" <<EOF
#!/bin/sh
echo "\$*" >>"$work/sudo-ran"
prompt=yes
[ "\$1" = -n ] && prompt=no && shift
needs=no
case \${0##*/} in
  refusing) echo "user is not in the sudoers file." >&2 && exit 1 ;;
  nopasswd-and-group) [ "\$1" = -v ] && needs=yes ;;
  password) [ -e "$work/timestamp" ] || needs=yes ;;
esac
if [ \$needs = yes ]; then
  [ \$prompt = yes ] || { echo "sudo: a password is required" >&2 && exit 1; }
  [ -e "$work/terminal" ] || { echo "sudo: a terminal is required to read the password" >&2 && exit 1; }
  echo "password asked" >>"$work/sudo-ran"
  : >"$work/timestamp"
fi
[ "\$1" = -v ] && exit 0
exec env -i PATH="\$PATH" "\$@"
EOF
chmod +x "$work/sudoers/nopasswd"
for shape in nopasswd-and-group password refusing; do ln -s nopasswd "$work/sudoers/$shape"; done
ln -s "$work/sudoers/nopasswd" "$work/bin/sudo"
chmod +x "$work/bin/"*

check() {
  total=$((total + 1))
  step_apart "$1" eval "$2" || failures=$((failures + 1))
}

# asked PROFILE [SCRIPT [ARGUMENT]]: what one run asked apt-get to satisfy,
# one a line, with the build profile it named.
asked() {
  rm -f "$work/asked"
  PATH=${machine_dpkg:+$machine_dpkg:}$work/bin:$PATH bash "${2:-$script}" "$1" ${3:+"$3"} 2>/dev/null
  [ ! -e "$work/asked" ] || grep -v -x -e satisfy -e -y -e -qq -e --no-install-recommends -e -o -e 'Dpkg::Options::=--force-conf[a-z]*' "$work/asked" | sort
}
# Build-Depends as debian/control lists them, one a line.
declared=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$control" | sed -n 's/^ \(.*\),$/\1/p')
# expect OPTION DEBHELPER [NAME…]: what a profile must ask for, with apt-get's
# OPTION (or none) and the profile's own NAMEs; DEBHELPER is yes where
# debhelper-compat stays in.
expect() {
  { [ -z "$1" ] || echo "$1"; echo build-essential; echo "$declared"; [ $# -lt 3 ] || printf '%s\n' "${@:3}"; } |
    if [ "$2" = yes ]; then cat; else grep -v '^debhelper-compat'; fi | sort
}

build=$(asked build)
package=$(asked package)
check=$(asked check)
test=$(asked test)
dev=$(asked dev)
release=$(asked release)
emulation=$(asked emulation)
check "build asks for Build-Depends but debhelper, and the compiler, under nocheck" \
  '[ "$build" = "$(expect --build-profiles=nocheck no)" ]'
check "package adds debhelper: what dpkg-buildpackage -Pnocheck checks" \
  '[ "$package" = "$(expect --build-profiles=nocheck yes)" ]'
check "check adds each release's package checks to package" \
  '[ "$(comm -23 <(echo "$package") <(echo "$check"))" = "" ] &&
   [[ $check == *devscripts* && $check == *appstream* ]]'
check "test asks for every Build-Depends but debhelper, without the nocheck profile, and the peer's python3-hid" \
  '[ "$test" = "$(expect "" no python3-hid)" ]'
check "dev adds clang's runtime to the test tools and the package checks" \
  '[ "$(comm -23 <(printf "%s\n" "$test" "$check" | grep -v -e --build-profiles | sort -u) \
     <(echo "$dev"))" = "" ] && [[ $dev == *libclang-rt-dev* ]]'
check "release asks for the chroot tools, and emulation adds qemu to them" \
  '[[ $release == *mmdebstrap* && $release == *piuparts* ]] && ! grep -q qemu <<<"$release" &&
   [ "$(comm -23 <(echo "$release") <(echo "$emulation"))" = "" ] && [[ $emulation == *qemu-user-static* ]]'
# Debian's cross compiler for each architecture.
declare -A compilers=([amd64]=g++-x86-64-linux-gnu [arm64]=g++-aarch64-linux-gnu
  [armhf]=g++-arm-linux-gnueabihf [i386]=g++-i686-linux-gnu [riscv64]=g++-riscv64-linux-gnu)
# GCC 11's static unwinder.
unwinder=libgcc-11-dev
# portable_cases MACHINE: scripts/portable's profile where dpkg names MACHINE
# as this machine's architecture; every other one is another architecture.
portable_cases() {
  local machine=$1 other
  machine_dpkg=$work/dpkg-$machine
  mkdir -p "$machine_dpkg"
  printf '#!/bin/sh\n[ "$1" = --print-architecture ] && echo %s && exit 0\nexec %s "$@"\n' \
    "$machine" "$(command -v dpkg)" >"$machine_dpkg/dpkg"
  chmod +x "$machine_dpkg/dpkg"
  portable_native=$(asked portable "$script" "$machine")
  check "on $machine, portable for $machine adds GCC 11's unwinder to what build asks for" \
    '[ "$(comm -13 <(echo "$build") <(echo "$portable_native"))" = "$unwinder" ]'
  for other in "${!compilers[@]}"; do
    [ "$other" != "$machine" ] || continue
    portable_other=$(asked portable "$script" "$other")
    cross_unwinder=libgcc-11-dev-$other-cross
    [ "$other" != riscv64 ] || cross_unwinder=
    check "on $machine, portable for $other adds its cross compiler, C library and unwinder" \
      '[ "$(comm -13 <(echo "$build") <(echo "$portable_other"))" = "$(printf "%s\n" "${compilers[$other]}" "libc6-dev-$other-cross" $cross_unwinder "$unwinder" | sort)" ]'
  done
  machine_dpkg=
}
# This machine, and one of another architecture (arm64, or amd64 on arm64),
# through a stand-in dpkg.
here=$(dpkg --print-architecture)
portable_cases "$here"
if [ "$here" = arm64 ]; then portable_cases amd64; else portable_cases arm64; fi
# --names ARCH: what mmdebstrap is given to include; valgrind only where Debian builds it.
while read -r arch wanted; do
  names=$(bash "$script" --names "$arch" test | tr , '\n')
  check "--names $arch test: the test profile's packages, valgrind: $wanted" \
    '[ "$(echo "$names" | sort)" = "$(expect "" no python3-hid | sed "s/[ (<[].*//" | if [ "$wanted" = yes ]; then cat; else grep -v -e valgrind -e libc6-dbg; fi)" ]'
done <<'EOF'
amd64 yes
riscv64 no
EOF
# A command line the script cannot read gives the usage and status 2.
while read -ra arguments; do
  said=$( (bash "$script" "${arguments[@]}") 2>&1 >/dev/null; echo "status $?")
  check "install-deps ${arguments[*]:-without arguments}: the usage, status 2" \
    '[[ $said == "usage: install-deps "*"--names ARCH PROFILE"* && $said == *"status 2" ]]'
done <<'EOF'

nothing
--names
--names amd64
--names amd64 nothing
EOF
check "no package of the script's own is named for one Debian release" \
  '! comm -23 <(echo "$dev") <(sort <<<"$declared") | grep -E -e "-[0-9]+(-dev)?$"'
touch "$work/present"
check "where apt-get finds everything present, nothing is installed" '[ -z "$(asked dev)" ]'
rm "$work/present"
# Each row: the version every package of the test profile is installed at,
# and whether apt-get is then asked at all.
while read -r version consulted; do
  for name in $(bash "$script" --names "$(dpkg --print-architecture)" test | tr , ' '); do
    printf 'Package: %s\nStatus: install ok installed\nVersion: %s\nArchitecture: all\n\n' "$name" "$version"
  done >"$work/dpkg/status"
  rm -f "$work/simulated"
  asked=$(asked test)
  check "every package installed at $version: apt-get consulted: $consulted" \
    '[ "$consulted" = "$([ -e "$work/simulated" ] && echo yes || echo no)" ] &&
     { [ "$consulted" = yes ] || [ -z "$asked" ]; }'
done <<'EOF'
99 no
0.1 yes
EOF
: >"$work/dpkg/status"

# A release tarball carries no debian/; the copy of Build-Depends there must
# ask for what debian/control does.
mkdir -p "$work/tarball/scripts" "$work/tarball/packaging"
cp "$script" "$work/tarball/scripts/"
cp "$(dirname "$control")/../packaging/build-depends" "$work/tarball/packaging/"
for profile in build package test; do
  check "without debian/, $profile asks for what debian/control gives it" \
    '[ "$(asked $profile "$work/tarball/scripts/install-deps")" = "$(asked $profile)" ]'
done

# The real apt-get, told that nothing is installed: what a fresh machine gets.
# It needs this machine's package lists.
if [ -n "$(apt-cache madison cmake 2>/dev/null)" ]; then
  mkdir "$work/fresh"
  : >"$work/empty-status"
  # The script's own simulations are told that something is missing; its
  # install is the real apt-get's simulation.
  cat >"$work/fresh/apt-get" <<EOF
#!/usr/bin/env bash
[[ " \$* " == *" update "* ]] && exit 0
[[ " \$* " == *" -s "* ]] && { echo "Inst something"; exit 0; }
exec $(command -v apt-get) -o Dir::State::status=$work/empty-status -s "\$@"
EOF
  chmod +x "$work/fresh/apt-get"
  # fresh PROFILE: the packages a fresh machine would install, one a line.
  fresh() {
    PATH=$work/fresh:$work/bin:$PATH bash "$script" "$1" 2>&1 >/dev/null |
      sed -n 's/^Inst \([^ ]*\).*/\1/p' | sort >"$work/fresh-$1"
  }
  fresh build & fresh test & wait
  fresh_build=$(cat "$work/fresh-build")
  fresh_test=$(cat "$work/fresh-test")
  check "a fresh machine's build gets the compiler and hidapi, and no test or developer tool" \
    'grep -qx g++ <<<"$fresh_build" && grep -qx libhidapi-dev <<<"$fresh_build" &&
     ! grep -E -e "gtest|umockdev|valgrind|clang|debhelper|lintian|strace" <<<"$fresh_build"'
  check "a fresh machine's test gets GoogleTest, umockdev and udev" \
    'grep -qx libgtest-dev <<<"$fresh_test" && grep -qx umockdev <<<"$fresh_test" &&
     grep -qx udev <<<"$fresh_test" && ! grep -E -e "clang|debhelper|lintian" <<<"$fresh_test"'
else
  skipped "what a fresh machine gets: this machine has no package lists (apt-get update)"
  [ $? -eq 77 ] || failures=$((failures + 1))
fi

# apt-get's stand-in, saying which debconf frontend its install was given.
printf '#!/bin/sh\ncase " $* " in *" -s "* | *" update "*) ;; *) echo "${DEBIAN_FRONTEND:-unset}" >>%s ;; esac\nexec %s "$@"\n' \
  "$work/frontend" "$work/bin/apt-get" >"$work/apt-get"
# In $work/user the commands the script needs, and no sudo: sudo goes in where
# a case asks for it; id -u says what $work/uid holds.
mkdir "$work/user"
for tool in bash dirname awk tr sed grep paste sort dpkg dpkg-query env true; do
  ln -s "$(type -P "$tool")" "$work/user/$tool"
done
ln -s "$work/apt-get" "$work/bin/dpkg-checkbuilddeps" "$work/user/"
printf '#!/bin/sh\n[ "$1" = -u ] && exec %s %s\nexec %s "$@"\n' "$(command -v cat)" "$work/uid" "$(command -v id)" >"$work/user/id"
chmod +x "$work/user/id" "$work/apt-get"
# as_user UID SUDO TERMINAL: what the script says to the user UID, with the
# sudoers shape SUDO (none for no sudo), at a terminal or not (yes, no), and
# its status; whether apt-get was asked, what sudo ran and what apt-get was given.
as_user() {
  rm -f "$work/user/sudo" "$work/asked" "$work/sudo-ran" "$work/frontend" "$work/timestamp" "$work/terminal"
  echo "$1" >"$work/uid"
  if [ "$2" != none ]; then
    printf '#!/bin/sh\nexec %s "$@"\n' "$work/sudoers/$2" >"$work/user/sudo"
    chmod +x "$work/user/sudo"
  fi
  [ "$3" = no ] || touch "$work/terminal"
  # The caller's environment may hold DEBIAN_FRONTEND itself.
  { env -i PATH="$work/user" "$work/user/bash" "$script" build >/dev/null; } 2>&1
  echo "status $?"
  [ ! -e "$work/asked" ] || echo "asked apt-get: $(paste -sd ' ' "$work/asked")"
  [ ! -e "$work/sudo-ran" ] || sed 's/^/sudo ran: /' "$work/sudo-ran"
  [ ! -e "$work/frontend" ] || sed 's/^/frontend /' "$work/frontend"
}
root_command="apt-get update && apt-get --no-install-recommends --build-profiles=nocheck satisfy 'build-essential' 'cmake (>= 3.25)'"
# installed_quietly: apt-get installed, with debconf's frontend that asks
# nothing, and dpkg told what to do with a changed configuration file.
installed_quietly() {
  [[ $said == *"asked apt-get: "*" Dpkg::Options::=--force-confdef "*" Dpkg::Options::=--force-confold"* &&
     $said == *"frontend noninteractive"* ]]
}
# Each row: the user, the sudoers shape, whether there is a terminal, the
# status, how many passwords are asked, and, where it refuses, what it says.
while read -r uid shape terminal status passwords reason; do
  said=$(as_user "$uid" "$shape" "$terminal")
  asks=$(grep -c "password asked" <<<"$said")
  if [ "$status" = 3 ]; then
    check "user $uid, sudo $shape, terminal $terminal: $reason, status 3, the command to run as root, no apt-get" \
      '[[ $said == *"$reason"*"$root_command"* && $said == *"status 3"* && $said != *"asked apt-get"* ]] &&
       [ "$asks" = "$passwords" ]'
  elif [ "$uid" = 0 ]; then
    check "root: apt-get without sudo, and no package may ask a question" \
      '[[ $said == *"status 0"* && $said != *"sudo ran"* ]] && installed_quietly'
  else
    check "user $uid, sudo $shape, terminal $terminal: apt-get through sudo, $passwords passwords asked, no package may ask a question" \
      '[[ $said == *"status 0"* && $said == *"sudo ran: env DEBIAN_FRONTEND=noninteractive apt-get"*satisfy* ]] &&
       installed_quietly && [ "$asks" = "$passwords" ]'
  fi
done <<'EOF'
0    none                no   0 0
1000 none                no   3 0 there is no sudo here
1000 refusing            no   3 0 not in the sudoers file.
1000 nopasswd            no   0 0
1000 nopasswd-and-group  no   0 0
1000 password            yes  0 1
1000 password            no   3 0 a terminal is required to read the password
EOF
touch "$work/present"
said=$(as_user 1000 nopasswd no)
check "not root, everything present: no sudo at all" '[[ $said == *"status 0"* && $said != *"sudo ran"* ]]'
rm "$work/present"

# Without apt-get: only the shell and the few commands the script itself needs.
mkdir "$work/bare"
for tool in bash id sed tr awk dirname; do ln -s "$(command -v "$tool")" "$work/bare/$tool"; done
# bare PROFILE: what the script says on a machine without apt-get, and its status.
bare() {
  rm -f "$work/asked"
  { PATH=$work/bare "$work/bare/bash" "$script" "$1" >/dev/null; } 2>&1
  echo "status $?"
  [ ! -e "$work/asked" ] || echo "asked apt-get"
}
for profile in build test; do
  said=$(bare "$profile")
  check "no apt-get, $profile: names what is missing, the libraries too, and the README's packages, status 1" \
    '[[ $said == *"cmake"*"hidapi-libusb.pc libusb-1.0.pc"* && $said == *"README.md"* && $said == *"status 1"* &&
      $said != *"asked apt-get"* ]]'
done
said=$(bare test)
check "no apt-get, test: names every test tool and library too" \
  '[[ $said == *" umockdev-wrapper umockdev-record udevadm man "*"gtest.pc umockdev-1.0.pc"* ]]'

echo "$((total - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
