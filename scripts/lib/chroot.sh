# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by release-check and debian-gates: clean chroots of one Debian release
# made with mmdebstrap from this machine's own apt archive, and steps that print
# one line each with their time. The caller sets project, release and arch
# (the chroot's architecture) first; every chroot is unmounted and removed on
# every exit, failure and Ctrl-C included.
name=${name:-$release-$arch}
logs=${logs:-$project/build-release-check/$name}
cache=${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/vornik/release-check
roots=()
mounted=()
started=$SECONDS
current=
# The report goes here even while a step's output goes to its log.
exec {report}>&1

say() { echo "${0##*/} $name: $*"; }

minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# host_install PROFILE: scripts/install-deps, one release check at a time, since
# checks that run side by side share this machine's apt.
host_install() {
  mkdir -p "$cache"
  flock "$cache/apt.lock" "$project/scripts/install-deps" "$1" >/dev/null
}

# The Debian archive this machine's apt uses, so that no mirror is named here.
host_mirror() {
  local mirror
  # shellcheck disable=SC2016 # apt's own format, not the shell's
  mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' | head -1)
  [ -n "$mirror" ] || { echo "${0##*/}: this machine's apt uses no Debian archive" >&2; exit 1; }
  echo "$mirror"
}

# An archive served from a snapshot (as unstable is here) has a Release file
# whose Valid-Until date has passed, which apt refuses. Only then is that check
# turned off, for the chroots alone; the archive's signature is checked all the same.
release_file_expired() {
  local file=$cache/$release.InRelease valid_until
  # Into root's cache, which apt's unprivileged download user cannot write.
  /usr/lib/apt/apt-helper -o APT::Sandbox::User=root download-file \
    "$(host_mirror)dists/$release/InRelease" "$file" >/dev/null
  valid_until=$(sed -n 's/^Valid-Until: //p' "$file")
  [ -n "$valid_until" ] && [ "$(date -d "$valid_until" +%s)" -lt "$(date +%s)" ]
}

# base_tarball VARIANT [PACKAGES]: a minimal system of the release, kept for a
# day. apt is a user's fresh machine, buildd a build daemon's chroot, minbase
# piuparts' starting point.
base_tarball() {
  local variant=$1 include=${2:-} tarball lock
  tarball=$cache/$release-$arch-$variant.tar.gz
  mkdir -p "$cache"
  # Release checks side by side may want the same base; one makes it.
  exec {lock}>"$tarball.lock"
  flock "$lock"
  if [ -z "$(find "$tarball" -type f -mmin -1440 2>/dev/null)" ]; then
    local options=()
    if release_file_expired; then
      say "the archive's $release Release file is past its Valid-Until date; apt is told to accept it" >&2
      options+=(--aptopt='Acquire::Check-Valid-Until "false"')
    fi
    [ -z "$include" ] || options+=(--include="$include")
    # The package lists stay, so that each chroot can install without an update.
    options+=(--skip=cleanup/apt/lists)
    mmdebstrap --quiet --variant="$variant" --architectures="$arch" "${options[@]}" \
      "$release" "$tarball.part.tar.gz" "deb $(host_mirror) $release main" >&2
    mv "$tarball.part.tar.gz" "$tarball"
  fi
  exec {lock}>&-
  echo "$tarball"
}

bind() {
  local target=$1$2
  shift 2
  # A root of bare packages (--variant=extract) has no mount points yet.
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}

# clone_chroot: a user's fresh machine with make and git, and a fresh clone of
# the project in /root/vornik, in $chroot_root.
clone_chroot() {
  new_chroot apt make,git,ca-certificates
  git clone --quiet --no-hardlinks "$project" "$chroot_root/root/vornik"
}

# new_chroot VARIANT [PACKAGES]: a fresh chroot from the base, in $chroot_root.
new_chroot() {
  local tarball
  tarball=$(base_tarball "$@")
  chroot_root=$(mktemp -d /var/tmp/vornik-release-check.XXXXXX)
  roots+=("$chroot_root")
  tar -xzpf "$tarball" -C "$chroot_root"
  # umockdev and valgrind need the kernel's views of processes, devices and terminals.
  bind "$chroot_root" /proc -t proc proc
  bind "$chroot_root" /sys --bind /sys
  bind "$chroot_root" /dev --bind /dev
  bind "$chroot_root" /dev/pts --bind /dev/pts
  rm -f "$chroot_root/etc/resolv.conf"
  cp -L /etc/resolv.conf "$chroot_root/etc/resolv.conf"
  # The machine's own certificate authorities, which npm and git over TLS need here.
  if [ -d /usr/local/share/ca-certificates ] && [ -x "$chroot_root/usr/sbin/update-ca-certificates" ]; then
    cp -r /usr/local/share/ca-certificates/. "$chroot_root/usr/local/share/ca-certificates/"
    inside "$chroot_root" update-ca-certificates >/dev/null
  fi
}

# inside ROOT COMMAND: a shell command in the chroot, from /root, with a clean
# environment.
inside() {
  chroot "$1" /usr/bin/env -i HOME=/root TERM=dumb LC_ALL=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive bash -c "cd /root; $2"
}

cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[$i]}" 2>/dev/null || umount --lazy "${mounted[$i]}"
  done
  # A mount that survived must not take the host's /dev or /sys with it.
  for i in "${roots[@]}"; do
    rm -rf --one-file-system "$i"
  done
  roots=() mounted=()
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
