# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts that run vornik over a case's bus. A fixture device
# that refuses its user (the key `denied`) refuses all but root, who may
# override any file's permissions. So where they run as root, `unprivileged_for
# BUS` sets the array unprivileged to a command that runs what follows without
# that power (CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH out of its bounding
# set), and the command meets EACCES as a user does; the bus stays root's, and
# every path root's own. Elsewhere the array is empty.
# shellcheck disable=SC2034 # the sourcing script runs it
unprivileged_for() {
  unprivileged=()
  if [ "$(id -u)" -eq 0 ] && grep -qE '^[^#].*[[:space:]]denied([[:space:]]|$)' "$1"; then
    # shellcheck disable=SC2054 # setpriv's own list
    unprivileged=(setpriv --bounding-set=-dac_override,-dac_read_search --)
  fi
}
