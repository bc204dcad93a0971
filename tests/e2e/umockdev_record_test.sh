#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bus a fixture declares, recorded by umockdev-record itself with the
# command the README gives users, then replayed from that file, prints exactly
# the fixture's golden report.
#   umockdev_record_test.sh HARNESS FIXTURE GOLDEN -- COMMAND [ARG…]
set -uo pipefail
harness=$1 fixture=$2 golden=$3
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2016 # expanded by the inner shell
umockdev-wrapper "$harness" "$fixture" -- \
  sh -c 'umockdev-record /dev/bus/usb/*/* >"$1"' sh "$work/bus.umockdev" || exit 1
"$(dirname "$0")/check_case.sh" "$harness" --replay "$work/bus.umockdev" "$golden" -- "$@"
