#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# debian/copyright is true for every file of the source package: the files that
# git archive puts in the release tarball, and debian/. Each file's licence as
# Debian's licensecheck reads it must be the licence of the last Files stanza
# that matches the file (a file that states none takes the stanza's), and each
# stanza must match a file. Prints licensecheck's version and each file it
# disagrees on. Skipped (tests/skip.sh) without licensecheck, or outside a
# git clone (a release tarball, which has no debian/).
#   copyright_test.sh SOURCE_DIR
set -euo pipefail
shopt -s inherit_errexit
source_dir=$1
# shellcheck source=skip.sh
source "$source_dir/tests/skip.sh"
copyright=$source_dir/debian/copyright
command -v licensecheck >/dev/null || { skipped "no licensecheck (scripts/install-deps check installs it)" || exit; }
if [ ! -f "$copyright" ] || ! git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  skipped "no debian/copyright in a git clone here (a release tarball)" || exit
fi
cd "$source_dir"

# The tree's files, tracked or new; those under an export-ignore path leave
# the tarball, and only debian/ of those is in the source package.
mapfile -t files < <(git ls-files --cached --others --exclude-standard | sort -u)
declare -A ignored=()
while read -r path; do ignored[$path]=1; done < <(printf '%s\n' "${files[@]}" |
  awk -F/ '{ path = $1; print path; for (i = 2; i <= NF; i++) { path = path "/" $i; print path } }' |
  sort -u | git check-attr --stdin export-ignore | sed -n 's/: export-ignore: set$//p')
in_source_package() {
  local path=$1
  [[ $path == debian/* ]] && return 0
  while [ -z "${ignored[$path]:-}" ]; do
    [[ $path == */* ]] || return 0
    path=${path%/*}
  done
  return 1
}
packaged=()
for file in "${files[@]}"; do
  [ -f "$file" ] && in_source_package "$file" && packaged+=("$file")
done

# Each Files stanza as its patterns and licence, one "LICENCE<TAB>PATTERN" line a pattern.
stanzas=$(awk '/^Files:/ { files = 1; n++; sub(/^Files:/, ""); patterns[n] = $0; next }
  files && /^[ \t]/ { patterns[n] = patterns[n] " " $0; next } { files = 0 }
  /^License:/ && n && !(n in licence) { sub(/^License:[ \t]*/, ""); licence[n] = $0 }
  END { for (i = 1; i <= n; i++) { split(patterns[i], p, /[ \t]+/)
    for (j in p) if (p[j] != "") print licence[i] "\t" p[j] } }' "$copyright")
[ -n "$stanzas" ] || { echo "debian/copyright has no Files stanza"; exit 1; }

echo "licensecheck $(licensecheck --version | grep -o '[0-9][0-9.]*' | head -1) over ${#packaged[@]} files"
failed=0
declare -A used=()
while IFS=$'\t' read -r file found; do
  licence='' matched=''
  while IFS=$'\t' read -r stanza_licence pattern; do
    # shellcheck disable=SC2053 # DEP-5 patterns are globs, where * matches / too
    [[ $file == $pattern ]] && licence=$stanza_licence matched=$pattern
  done <<<"$stanzas"
  [ -n "$matched" ] && used[$matched]=1
  if [ -z "$matched" ]; then
    echo "FAIL $file: no Files stanza matches it"; failed=1
  elif [ "$found" != UNKNOWN ] && [ "$found" != "$licence" ]; then
    echo "FAIL $file: licensecheck finds $found, debian/copyright says $licence"; failed=1
  fi
done < <(licensecheck --machine --shortname-scheme=debian,spdx --check=. --ignore='^$' --lines=0 "${packaged[@]}")
while IFS=$'\t' read -r _ pattern; do
  [ -n "${used[$pattern]:-}" ] || { echo "FAIL the pattern $pattern of debian/copyright matches no file"; failed=1; }
done <<<"$stanzas"
exit "$failed"
