#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The vendor that vornik counts (devices/vid.h), the one the udev rule gives
# access to, and the one the AppStream metainfo's modalias names are the same.
# Prints each.
#   vendor_test.sh VID_HEADER RULE METAINFO
set -euo pipefail
shopt -s inherit_errexit
counted=$(sed -n 's/.* VID = 0x\([0-9A-Fa-f]\{4\}\);$/\1/p' "$1" | tr A-F a-f)
ruled=$(grep -v '^#' "$2" | sed -n 's/.*ATTR{idVendor}=="\([0-9a-f]*\)".*/\1/p' | sort -u | paste -sd ' ')
offered=$(sed -n 's|.*<modalias>usb:v\([0-9A-F]*\)p\*</modalias>.*|\1|p' "$3" | tr A-F a-f | sort -u | paste -sd ' ')
echo "vendor counted: ${counted:-none} ($1); in the udev rule: ${ruled:-none} ($2); in the metainfo's modalias: ${offered:-none} ($3)"
if [ -z "$counted" ] || [ "$ruled" != "$counted" ] || [ "$offered" != "$counted" ]; then
  echo "the vendors differ"
  exit 1
fi
