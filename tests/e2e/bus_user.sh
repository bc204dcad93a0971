# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts that run vornik over a case's bus. A fixture device
# that refuses its user (the key `denied`) refuses all but root, so where they
# run as root, `as_user_for BUS` sets the array as_user to a command that runs
# what follows as nobody; elsewhere it is empty.
# shellcheck disable=SC2034 # the sourcing script runs it
as_user_for() {
  as_user=()
  if [ "$(id -u)" -eq 0 ] && grep -qE '^[^#].*[[:space:]]denied([[:space:]]|$)' "$1"; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  fi
}
