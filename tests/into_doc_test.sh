#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `make limits` writes its figures into doc/behaviours.md with bench/into_doc,
# which must replace what lies between each marker and its end and nothing
# else, and fail, leaving the file as it was, where the output and the file's
# markers do not match. The markers doc/behaviours.md holds are the parts
# bench/limits opens, each once.
#   into_doc_test.sh SOURCE_DIR
set -euo pipefail
shopt -s inherit_errexit
source_dir=$1
into_doc=$source_dir/bench/into_doc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL  $1"; failures=$((failures + 1)); }

cat >"$work/doc.md" <<'DOC'
# Title

Prose that stays.

<!-- make limits writes this: one -->

| old | table |

<!-- end -->

More prose, <!-- end --> in a line of its own words.

<!-- make limits writes this: two -->
<!-- end -->
DOC
cat >"$work/output.md" <<'OUT'

<!-- make limits writes this: two -->

Caption two, from `make limits`:
<!-- make limits writes this: one -->
| new | table |

OUT
cat >"$work/expected.md" <<'DOC'
# Title

Prose that stays.

<!-- make limits writes this: one -->

| new | table |

<!-- end -->

More prose, <!-- end --> in a line of its own words.

<!-- make limits writes this: two -->

Caption two, from `make limits`:

<!-- end -->
DOC

# written WHAT: the file written is the one expected.
written() {
  if cmp -s "$work/written.md" "$work/expected.md"; then
    echo "ok    $1"
  else
    fail "$1:"
    diff -u "$work/expected.md" "$work/written.md" || true
  fi
}
cp "$work/doc.md" "$work/written.md"
"$into_doc" "$work/written.md" <"$work/output.md"
written "each part between its marker and its end"
"$into_doc" "$work/written.md" <"$work/output.md"
written "a second write changes nothing"

# refused NAME OUTPUT DOC: into_doc fails over DOC and OUTPUT and leaves DOC as it was.
refused() {
  cp "$3" "$work/refused.md"
  if "$into_doc" "$work/refused.md" <"$2" 2>"$work/err"; then
    fail "$1: written"
  elif ! cmp -s "$work/refused.md" "$3"; then
    fail "$1: refused, but the file changed"
  else
    echo "ok    $1: refused ($(head -n 1 "$work/err"))"
  fi
}
{ cat "$work/output.md"; printf '<!-- make limits writes this: three -->\nx\n'; } >"$work/extra.md"
refused "a part without its marker" "$work/extra.md" "$work/doc.md"
printf '<!-- make limits writes this: one -->\n| new |\n' >"$work/short.md"
refused "a marker without its part" "$work/short.md" "$work/doc.md"
sed '$d' "$work/doc.md" >"$work/open.md"
refused "a marker without its end" "$work/output.md" "$work/open.md"
{ echo 'stray'; cat "$work/output.md"; } >"$work/stray.md"
refused "output ahead of the first marker" "$work/stray.md" "$work/doc.md"

opened=$(sed -n -E 's/^ *(.*[;)] )?part ([a-z-]+) .*/\2/p' "$source_dir/bench/limits" | sort | paste -sd ' ')
held=$(sed -n -E 's/^<!-- make limits writes this: (.*) -->$/\1/p' "$source_dir/doc/behaviours.md" | sort | paste -sd ' ')
if [ -n "$opened" ] && [ "$opened" = "$held" ]; then
  echo "ok    doc/behaviours.md holds each part bench/limits opens, once: $opened"
else
  fail "bench/limits opens: $opened; doc/behaviours.md holds: $held"
fi
[ "$failures" = 0 ]
