# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by lib/chroot.sh and portable: the Debian archive this machine's apt
# uses, so that no mirror is named in the project.
host_mirror() {
  local mirror
  # shellcheck disable=SC2016 # apt's own format, not the shell's
  mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' | head -1)
  [ -n "$mirror" ] || { echo "${0##*/}: this machine's apt uses no Debian archive" >&2; exit 1; }
  echo "$mirror"
}
