#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs COMMAND with LIBRARY preloaded ahead of what LD_PRELOAD already holds
# (umockdev's library, under the emulated bus).
#   preload_first.sh LIBRARY COMMAND [ARG…]
set -euo pipefail
LD_PRELOAD=$1${LD_PRELOAD:+:$LD_PRELOAD} exec "${@:2}"
