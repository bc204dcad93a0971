# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the tests that can find a precondition missing. skipped REASON
# says so and returns 77, the status ctest counts as a skip; under CI
# (VORNIK_CI set), where every precondition is met, it says that the
# precondition failed and returns 1.
skipped() {
  if [ -n "${VORNIK_CI:-}" ]; then
    echo "FAIL under CI, where this must hold: $*"
    return 1
  fi
  echo "skip: $*"
  return 77
}
