#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The packages describe vornik in the same words: the one-line summary of the
# RPM, the Debian package, the PKGBUILD and the AppStream metainfo (Debian's
# starts lower-case), and the long text of the RPM, the Debian package and the
# metainfo, paragraph for paragraph. Prints each text that differs from the
# Debian package's. Skipped (tests/skip.sh) in the release tarball, which
# leaves debian/ and the PKGBUILD out.
#   descriptions_test.sh SOURCE_DIR
set -euo pipefail
shopt -s inherit_errexit
source_dir=$1
# shellcheck source=skip.sh
source "$source_dir/tests/skip.sh"
control=$source_dir/debian/control rpm_spec=$source_dir/packaging/rpm/vornik.spec
metainfo=$source_dir/packaging/vornik.metainfo.xml pkgbuild=$source_dir/packaging/arch/PKGBUILD
if [ ! -f "$control" ] || [ ! -f "$pkgbuild" ]; then
  skipped "no debian/control or PKGBUILD here (a release tarball)" || exit
fi

# paragraphs: text on standard input, paragraphs apart by empty lines, as one
# line each, its whitespace collapsed.
paragraphs() { awk 'NF { text = text (text == "" ? "" : " ") $0; next } text != "" { print text; text = "" }
  END { if (text != "") print text }' | tr -s ' \t' ' ' | sed 's/^ //; s/ $//'; }
lower_first() { sed 's/^./\L&/'; }

debian_summary=$(sed -n 's/^Description: //p' "$control" | lower_first)
debian_text=$(sed -n '/^Description: /,/^[^ ]/{/^ /p}' "$control" | sed 's/^ \.$//; s/^ //' | paragraphs)
rpm_summary=$(sed -n 's/^Summary:[[:space:]]*//p' "$rpm_spec" | lower_first)
rpm_text=$(sed -n '/^%description$/,/^%/{/^%/!p}' "$rpm_spec" | paragraphs)
# shellcheck disable=SC2016 # expanded by the shell that reads the PKGBUILD
arch_summary=$(bash -c 'source "$1" && echo "$pkgdesc"' sh "$pkgbuild" | lower_first)
metainfo_summary=$(sed -n 's|.*<summary>\(.*\)</summary>.*|\1|p' "$metainfo" | lower_first)
metainfo_text=$(sed -n '/<description>/,/<\/description>/p' "$metainfo" |
  sed 's|</\?description>||; s|<p>||; s|</p>|\n|' | paragraphs |
  sed "s/&lt;/</g; s/&gt;/>/g; s/&apos;/'/g; s/&quot;/\"/g; s/&amp;/\\&/g")

failed=0
# agrees NAME TEXT: TEXT is what the Debian package says.
agrees() {
  local want=$debian_text
  [[ $1 == *summary ]] && want=$debian_summary
  [ "$2" = "$want" ] && { echo "ok   $1"; return; }
  echo "FAIL $1 differs from debian/control's:"
  diff <(echo "$want") <(echo "$2") | sed 's/^/  /' || true
  failed=1
}
agrees "RPM summary" "$rpm_summary"
agrees "PKGBUILD summary" "$arch_summary"
agrees "metainfo summary" "$metainfo_summary"
agrees "RPM description" "$rpm_text"
agrees "metainfo description" "$metainfo_text"
exit "$failed"
