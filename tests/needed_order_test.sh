#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The libraries a binary lists first in NEEDED, in order: the dynamic loader
# probes them in that order for every symbol, so the build puts first those
# that most lookups end in (CMakeLists.txt). Prints the binary and its list.
#   needed_order_test.sh BINARY LIBRARY…
set -euo pipefail
shopt -s inherit_errexit
binary=$1
shift
listed=$("$(dirname "$0")/../scripts/check-imports" --needed "$binary")
mapfile -t needed <<<"$listed"
echo "$binary NEEDED: ${needed[*]}"
[ "${needed[*]:0:$#}" = "$*" ] || { echo "NEEDED starts with ${needed[*]:0:$#}, not $*"; exit 1; }
