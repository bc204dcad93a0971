#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The libraries a binary lists first in NEEDED, in order: the dynamic loader
# probes them in that order for every symbol, so the build puts first those
# that most lookups end in (cmake/needed_order.cmake). With --not, a library
# that the build links in (the unwinder) must not be listed at all. Prints the
# binary and its list.
#   needed_order_test.sh BINARY [--not LIBRARY] LIBRARY…
set -euo pipefail
shopt -s inherit_errexit
binary=$1 linked_in=''
shift
[ "$1" != --not ] || { linked_in=$2; shift 2; }
listed=$("$(dirname "$0")/../scripts/check-imports" --needed "$binary")
mapfile -t needed <<<"$listed"
echo "$binary NEEDED: ${needed[*]}"
[[ -z $linked_in || " ${needed[*]} " != *" $linked_in "* ]] || { echo "NEEDED lists $linked_in, which is linked in"; exit 1; }
[ "${needed[*]:0:$#}" = "$*" ] || { echo "NEEDED starts with ${needed[*]:0:$#}, not $*"; exit 1; }
