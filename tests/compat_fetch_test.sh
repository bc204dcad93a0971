#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/compat over a stand-in npm: a download that fails is reported as a
# failed download with npm's own message, and only a tarball that arrived with
# another hash is called a mismatch. Both stop before anything is built.
#   compat_fetch_test.sh SCRIPT
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 total=0

check() {
  total=$((total + 1))
  if "$2"; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    sed 's/^/     /' "$work/err"
    failures=$((failures + 1))
  fi
}

# run_compat NPM_BODY: compat for hidapi 0.14.0 with npm replaced by NPM_BODY.
run_compat() {
  rm -rf "${work:?}/bin" "${work:?}/compat"
  mkdir "$work/bin"
  printf '#!/bin/sh\n%s\n' "$1" >"$work/bin/npm"
  chmod +x "$work/bin/npm"
  PATH=$work/bin:$PATH COMPAT_DIR=$work/compat "$script" 0.14.0 >/dev/null 2>"$work/err"
}

run_compat 'echo "npm error network request to the registry failed, reason: getaddrinfo EAI_AGAIN" >&2; exit 1'
status=$?
reported_as_failed_download() {
  [ "$status" -ne 0 ] && grep -q "could not download node-hid@3.1.2" "$work/err" &&
    grep -q "getaddrinfo EAI_AGAIN" "$work/err" && ! grep -q "SHA-256" "$work/err"
}
check "a failed download says so, with npm's message, and is no mismatch" reported_as_failed_download

# npm pack --silent --pack-destination DIR PACKAGE: a tarball that is not the pinned one.
# shellcheck disable=SC2016 # expanded by the stand-in npm
run_compat 'echo tampered >"$4/node-hid-3.1.2.tgz"'
status=$?
refused_as_mismatch() {
  [ "$status" -ne 0 ] && grep -q "does not match its pinned SHA-256" "$work/err" &&
    [ ! -d "$work/compat/hidapi-0.14.0/source" ]
}
check "a tarball with another hash is refused as a mismatch" refused_as_mismatch

echo "$((total - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
