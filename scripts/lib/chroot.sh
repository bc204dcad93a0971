# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by release-check: chroot tarballs of one Debian release, made by
# mmdebstrap in a user namespace as the user who builds, from this machine's
# own apt archive; fresh machines from them, chroots in that user's
# namespaces; and steps that print one line each with their time. The caller
# sets project, release and arch (the chroots' architecture) first; every
# machine is removed on every exit, failure and Ctrl-C included.
name=${name:-$release-$arch}
logs=${logs:-$project/build-release-check/$name}
# sbuild and autopkgtest run as this user, who owns the tarballs.
builder=vornik-builder
builder_home=/home/$builder
# The tarballs' locks, and what they are made from.
state=$builder_home/.cache/vornik
# Trees of the builder's, removed on exit.
trees=()
started=$SECONDS
current=
# The report goes here even while a step's output goes to its log.
exec {report}>&1

say() { echo "${0##*/} $name: $*"; }

minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# The builder, with ranges of subordinate IDs for its user namespaces.
# useradd gives a new user its ranges; one made otherwise gets the next free.
# Release checks side by side make it once.
ensure_builder() {
  local lock
  exec {lock}>/run/lock/vornik-builder.lock
  flock "$lock"
  id "$builder" >/dev/null 2>&1 ||
    useradd --create-home --home-dir "$builder_home" --shell /bin/bash \
      --comment "vornik release checks" "$builder"
  local file option
  for file in /etc/subuid /etc/subgid; do
    grep -q "^$builder:" "$file" && continue
    option=--add-sub${file#/etc/sub}s
    usermod "$option" "$(next_free_range "$file")" "$builder"
  done
  as_builder mkdir -p "$state"
  exec {lock}>&-
}
next_free_range() {
  local start
  start=$(awk -F: 'BEGIN { end = 100000 } $2 + $3 > end { end = $2 + $3 } END { print end }' "$1")
  echo "$start-$((start + 65535))"
}

# as_builder COMMAND…: COMMAND as the builder, in its home's environment alone.
# XDG_CACHE_HOME stays unset: autopkgtest-virt-unshare 5.28 misreads it.
as_builder() {
  runuser -u "$builder" -- env -i HOME="$builder_home" LC_ALL=C.UTF-8 \
    PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# shellcheck source=mirror.sh
source "$project/scripts/lib/mirror.sh"

# An archive served from a snapshot (as unstable is here) has a Release file
# whose Valid-Until date has passed, which apt refuses. Only then is that check
# turned off, for the chroots alone; the archive's signature is checked all the same.
release_file_expired() {
  local file=$state/$release.InRelease valid_until
  as_builder /usr/lib/apt/apt-helper download-file "$(host_mirror)dists/$release/InRelease" \
    "$file" >/dev/null
  valid_until=$(sed -n 's/^Valid-Until: //p' "$file")
  [ -n "$valid_until" ] && [ "$(date -d "$valid_until" +%s)" -lt "$(date +%s)" ]
}

# tarball FILE VARIANT [PACKAGES]: a minimal system of the release in the
# builder's cache, kept for a day: buildd is a build daemon's chroot (sbuild's
# and autopkgtest's, in ~/.cache/sbuild), apt a user's fresh machine, minbase
# piuparts' starting point. Release checks side by side may want the same
# tarball; one makes it.
tarball() {
  local file=$builder_home/.cache/$1 variant=$2 include=${3:-} lock
  as_builder mkdir -p "${file%/*}" "$state"
  exec {lock}>>"$state/${file##*/}.lock"
  flock "$lock"
  if [ -z "$(find "$file" -type f -mmin -1440 2>/dev/null)" ]; then
    local options=() part=${file%/*}/part.${file##*/}
    if release_file_expired; then
      say "the archive's $release Release file is past its Valid-Until date; apt is told to accept it" >&2
      options+=(--aptopt='Acquire::Check-Valid-Until "false"')
    fi
    [ -z "$include" ] || options+=(--include="$include")
    as_builder mmdebstrap --quiet --mode=unshare --variant="$variant" --architectures="$arch" \
      "${options[@]}" "$release" "$part" "deb $(host_mirror) $release main" >&2
    mv "$part" "$file"
  fi
  exec {lock}>&-
  echo "$file"
}

# as_namespace_root COMMAND…: COMMAND as root of a user namespace that maps
# the builder to root and its subordinate IDs to the other users.
as_namespace_root() { as_builder unshare --map-root-user --map-auto "$@"; }

# new_machine TARBALL: a fresh machine from the tarball, in $machine, owned
# inside the builder's user namespace as it is in the tarball.
new_machine() {
  machine=$(mktemp -d /var/tmp/vornik-release-check.XXXXXX)
  trees+=("$machine")
  chown "$builder:" "$machine"
  # A namespace cannot make device nodes; each command gets the host's /dev.
  as_namespace_root tar --exclude=./dev -xpf "$1" -C "$machine"
  as_namespace_root mkdir "$machine/dev"
  copy_in /etc/resolv.conf /etc/resolv.conf
  # The machine's own certificate authorities, which npm and git over TLS need here.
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

# inside ROOT COMMAND: a shell command in the machine, as its root, from /root,
# with a clean environment; umockdev and the package tools need the kernel's
# views of processes, devices and terminals.
inside() {
  # shellcheck disable=SC2016 # expanded by the shell in the namespace
  as_namespace_root --mount --pid --fork --kill-child bash -c 'mount --rbind /dev "$1/dev" &&
    mount -t proc proc "$1/proc" && mount --rbind /sys "$1/sys" &&
    exec chroot "$1" /usr/bin/env -i HOME=/root TERM=dumb LC_ALL=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      DEBIAN_FRONTEND=noninteractive bash -c "cd /root; $2"' inside "$1" "$2"
}

# What a caller adds to the clean-up (commands), run first.
cleanups=()
# The mounts die with each command's namespace; the trees stay until here.
cleanup() {
  local i
  for i in "${cleanups[@]}"; do "$i"; done
  for i in "${trees[@]}"; do
    as_namespace_root rm -rf "$i"
  done
  trees=()
}

# enable_emulation ARCH: ARCH's binaries run here, through qemu-user's
# binfmt_misc entry where this kernel does not run them itself.
enable_emulation() {
  ! arch-test "$1" >/dev/null 2>&1 || return 0
  flock "$state/apt.lock" "$project/scripts/install-deps" emulation >/dev/null
  [ -e /proc/sys/fs/binfmt_misc/status ] ||
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  local entry
  entry=qemu-$(dpkg-architecture -a "$1" -qDEB_HOST_GNU_CPU 2>/dev/null)
  grep -qx enabled "/proc/sys/fs/binfmt_misc/$entry" 2>/dev/null || update-binfmts --enable "$entry"
  arch-test "$1" >/dev/null || { echo "${0##*/}: $1 binaries do not run here" >&2; exit 1; }
}

# A step that fails ends the script (errexit); this reports it, then cleans up.
on_exit() {
  local status=$?
  if [ -n "$current" ]; then
    {
      step_line "$current" "$(minutes $((SECONDS - step_started)))" "FAIL (status $status)"
      echo "---- last 200 lines of $current_log"
      tail -n 200 "$current_log"
      echo "----"
      say "FAIL at $current after $(minutes $((SECONDS - started)))"
    } >&"$report"
  fi
  cleanup
}
trap on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

step_number=0
# step NAME COMMAND…: runs COMMAND (a function of the script, in this shell)
# with its output in a log of its own, and prints one line with its time.
step() {
  current=$1
  shift
  step_number=$((step_number + 1))
  current_log=$logs/$(printf %02d "$step_number")-${current//[^a-z0-9]/-}.log
  step_started=$SECONDS
  "$@" >"$current_log" 2>&1
  step_line "$current" "$(minutes $((SECONDS - step_started)))" ok
  current=
}

# step_line NAME TIME RESULT: one line of the step table.
step_line() { printf '%-8s %-18s %8s  %s\n' "${step_arch:-$arch}" "$@"; }
step_header() { printf '%-8s %-18s %8s  %s\n' arch step time result; }
