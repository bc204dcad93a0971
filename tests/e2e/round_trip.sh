#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A fixture's bus written as a umockdev recording, then replayed from that file
# alone, prints exactly the fixture's own golden report.
#   round_trip.sh HARNESS FIXTURE GOLDEN -- COMMAND [ARG…]
set -uo pipefail
harness=$1 fixture=$2 golden=$3
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$harness" --record "$fixture" >"$work/bus.umockdev" || exit 1
"$(dirname "$0")/check_case.sh" "$harness" --replay "$work/bus.umockdev" "$golden" -- "$@"
