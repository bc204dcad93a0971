#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bench's Python peer prints the report over a bus as vornik does. It
# runs as make bench runs it, under the system's python3, and needs its hid
# module (Debian's python3-hid, which scripts/install-deps test installs);
# where that is missing, the case is skipped (tests/skip.sh).
#   peer_test.sh HARNESS BUS GOLDEN PEER
set -euo pipefail
# shellcheck source=skip.sh
source "$(dirname "$0")/skip.sh"
harness=$1 bus=$2 golden=$3 peer=$4
python=/usr/bin/python3
if ! "$python" -c 'import hid' 2>/dev/null; then
  status=0
  skipped "$python cannot import hid (python3-hid), which the peer needs" || status=$?
  exit "$status"
fi
exec "$(dirname "$0")/e2e/check_case.sh" "$harness" "$bus" "$golden" -- "$python" "$peer"
