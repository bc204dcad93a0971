# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced after lib/chroot.sh by check-portable: roots of one Debian release
# unpacked as this machine's root, with its /proc, /sys and /dev bound in, for
# programs that run through a plain chroot (a root of bare libraries has no
# shell to set up a namespace with). Every root is unmounted and removed on
# every exit. The caller sets release and arch, as for lib/chroot.sh.
# shellcheck disable=SC2154
roots=()
mounted=()

# new_root VARIANT [PACKAGES]: a fresh root from the builder's tarball of the
# variant with PACKAGES, in $chroot_root.
new_root() {
  local file
  file=$(tarball "vornik/$release-$arch-$1-$(printf %s "${2:-}" | md5sum | cut -c1-12).tar" "$@")
  chroot_root=$(mktemp -d /var/tmp/vornik-root.XXXXXX)
  roots+=("$chroot_root")
  tar -xpf "$file" -C "$chroot_root"
  # umockdev and valgrind need the kernel's views of processes, devices and terminals.
  bind "$chroot_root" /proc -t proc proc
  bind "$chroot_root" /sys --bind /sys
  bind "$chroot_root" /dev --bind /dev
  bind "$chroot_root" /dev/pts --bind /dev/pts
  [ ! -d "$chroot_root/etc" ] || cp -L --remove-destination /etc/resolv.conf "$chroot_root/etc/resolv.conf"
  if [ -d /usr/local/share/ca-certificates ] && [ -x "$chroot_root/usr/sbin/update-ca-certificates" ]; then
    cp -r /usr/local/share/ca-certificates/. "$chroot_root/usr/local/share/ca-certificates/"
    as_root_in "$chroot_root" update-ca-certificates >/dev/null
  fi
}

# bind ROOT DIR MOUNT-OPTIONS…: DIR mounted in ROOT, unmounted on exit.
bind() {
  local target=$1$2
  shift 2
  # A root of bare packages (--variant=extract) has no mount points yet.
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}

# as_root_in ROOT COMMAND: a shell command in the root, as root, from /root,
# with a clean environment.
as_root_in() {
  chroot "$1" /usr/bin/env -i HOME=/root TERM=dumb LC_ALL=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive bash -c "cd /root; $2"
}

remove_roots() {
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
cleanups+=(remove_roots)
