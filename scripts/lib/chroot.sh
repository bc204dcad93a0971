# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced, as root, by the checks that need fresh machines of one Debian release
# (doc/release-check.md, "Who runs what"), the caller having set these four.
# Every root goes on every exit; steps are lib/step.sh's, logged in $logs.
: "${project:?}" "${release:?}" "${arch:?}" "${name:?}"
[ "$(id -u)" -eq 0 ] || { echo "${0##*/}: needs root" >&2; exit 2; }
"$project/scripts/install-deps" release >/dev/null
logs=$project/build-release-check/$name
printf -v step_prefix '%-15s ' "$name"
builder=vornik-builder
builder_home=/home/$builder
state=$builder_home/.cache/vornik
trees=() host_trees=() mounted=()
started=$SECONDS
# shellcheck source=step.sh
source "$project/scripts/lib/step.sh"
# shellcheck source=mirror.sh
source "$project/scripts/lib/mirror.sh"
rm -rf "$logs"
mkdir -p "$logs"

say() { echo "${0##*/} $name: $*"; }

# useradd gives the builder subordinate IDs for its namespaces where
# /etc/subuid and /etc/subgid exist. Checks side by side make it once.
ensure_builder() {
  local lock
  exec {lock}>/run/lock/vornik-builder.lock
  flock "$lock"
  touch /etc/subuid /etc/subgid
  id "$builder" >/dev/null 2>&1 ||
    useradd --create-home --home-dir "$builder_home" --shell /bin/bash --comment "vornik release checks" "$builder"
  as_builder mkdir -p "$state"
  exec {lock}>&-
}

# as_builder COMMAND…: COMMAND as the builder, in its home's environment alone.
# XDG_CACHE_HOME stays unset: autopkgtest-virt-unshare 5.28 misreads it.
as_builder() {
  runuser -u "$builder" -- env -i HOME="$builder_home" LC_ALL=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
# as_namespace_root COMMAND…: COMMAND as root of the builder's user namespace.
as_namespace_root() { as_builder unshare --map-root-user --map-auto "$@"; }
ensure_builder

# tarball FILE VARIANT [PACKAGES [OPTION…]]: mmdebstrap's VARIANT in the
# builder's ~/.cache/FILE, kept a day, made once by checks side by side. A
# snapshot archive serves Release files past their Valid-Until; the signature holds.
tarball() {
  local file=$builder_home/.cache/$1 variant=$2 include=${3:-} lock
  local options=(--aptopt='Acquire::Check-Valid-Until "false"' "${@:4}")
  local part=${file%/*}/part.${file##*/}
  as_builder mkdir -p "${file%/*}"
  exec {lock}>>"$state/${file##*/}.lock"
  flock "$lock"
  if [ -z "$(find "$file" -type f -mmin -1440 2>/dev/null)" ]; then
    [ -z "$include" ] || options+=(--include="$include")
    as_builder mmdebstrap --quiet --mode=unshare --variant="$variant" --architectures="$arch" \
      "${options[@]}" "$release" "$part" "deb $(host_mirror) $release main" >&2 ||
      { rm -f "$part"; return 1; }
    mv "$part" "$file"
  fi
  exec {lock}>&-
  echo "$file"
}

# new_machine TARBALL: a fresh machine in $machine, with this machine's name
# servers and certificate authorities (which TLS needs here).
new_machine() {
  machine=$(mktemp -d /var/tmp/vornik-machine.XXXXXX)
  trees+=("$machine")
  chown "$builder:" "$machine"
  # A namespace cannot make device nodes; each command gets the host's /dev.
  as_namespace_root tar --exclude=./dev -xpf "$1" -C "$machine"
  as_namespace_root mkdir "$machine/dev"
  copy_in /etc/resolv.conf /etc/resolv.conf
  if [ -d /usr/local/share/ca-certificates ] && [ -x "$machine/usr/sbin/update-ca-certificates" ]; then
    copy_in /usr/local/share/ca-certificates/. /usr/local/share/ca-certificates/
    inside "$machine" update-ca-certificates >/dev/null
  fi
}
# copy_in SOURCE… DESTINATION: files from the host into the machine, root's there.
copy_in() {
  local destination=$machine${*: -1}
  [ ! -L "$destination" ] || rm "$destination"
  cp -rL "${@:1:$#-1}" "$destination"
  chown -R "$builder:" "$destination"
}

# inside ROOT COMMAND: a shell command as the machine's root, from /root, with
# the host's /dev, /proc and /sys (umockdev needs them). With root_mount set,
# ROOT is a mount point, as a machine's root is, so that COMMAND can make a
# mount namespace of its own (udev's rule engine in the package checks).
inside() {
  # shellcheck disable=SC2016 # expanded by the shell in the namespace
  as_namespace_root --mount --pid --fork --kill-child bash -c '{ [ -z "$3" ] || mount --bind "$1" "$1"; } &&
    mount --rbind /dev "$1/dev" &&
    mount -t proc proc "$1/proc" && mount --rbind /sys "$1/sys" &&
    exec chroot "$1" /usr/bin/env -i HOME=/root TERM=dumb LC_ALL=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      DEBIAN_FRONTEND=noninteractive bash -o pipefail -c "cd /root; $2"' inside "$1" "$2" "${root_mount:-}"
}

# bare_root PACKAGES: PACKAGES alone in $bare, for real root's chroot: they have
# no shell to set up a namespace with. Debian 13's libc6 counts on the merged-/usr
# links that every such system has, which mmdebstrap's hook makes.
bare_root() {
  local dir
  bare=$(mktemp -d /var/tmp/vornik-bare.XXXXXX)
  host_trees+=("$bare")
  tar -xpf "$(tarball "vornik/$release-$arch-extract-merged-${1//,/-}.tar" extract "$1" \
    --setup-hook=/usr/share/mmdebstrap/hooks/merged-usr/setup00.sh)" -C "$bare"
  for dir in proc sys dev dev/pts; do
    mkdir -p "$bare/$dir"
    mounted+=("$bare/$dir")
    if [ "$dir" = proc ]; then mount -t proc proc "$bare/proc"; else mount --bind "/$dir" "$bare/$dir"; fi
  done
}

cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[$i]}" 2>/dev/null || umount --lazy "${mounted[$i]}"
  done
  # A mount that survived must not take the host's /dev or /sys with it.
  for i in "${host_trees[@]}"; do rm -rf --one-file-system "$i"; done
  for i in "${trees[@]}"; do as_namespace_root rm -rf "$i"; done
  trees=() host_trees=() mounted=()
}
on_exit() {
  local status=$?
  [ -z "$current" ] || { (exit "$status") || step_failed; say "FAIL at $current after $(minutes $((SECONDS - started)))"; }
  cleanup
}
trap on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# enable_emulation ARCH: ARCH's binaries run here, through qemu-user where need be.
enable_emulation() {
  ! arch-test "$1" >/dev/null 2>&1 || return 0
  flock "$state/apt.lock" "$project/scripts/install-deps" emulation >/dev/null
  [ -e /proc/sys/fs/binfmt_misc/status ] || mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  local entry
  entry=qemu-$(dpkg-architecture -a "$1" -qDEB_HOST_GNU_CPU 2>/dev/null)
  grep -qx enabled "/proc/sys/fs/binfmt_misc/$entry" 2>/dev/null || update-binfmts --enable "$entry"
  arch-test "$1" >/dev/null || { echo "${0##*/}: $1 binaries do not run here" >&2; exit 1; }
}
