#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs shellcheck over every shell script in the tree, so that the scripts stay
# clean: each file named *.sh or whose first line starts sh or bash, outside
# .git and the build directories, with the tree's .shellcheckrc. Passes when
# nothing is found, and prints what is; fails when a script under scripts/,
# .ci/ or tests/ was not among them, or when a script may lose an exit status
# in a pipe.
#   tests/shellcheck_test.sh SHELLCHECK SOURCE_DIR
set -euo pipefail
shopt -s inherit_errexit
shellcheck=$1
cd "$2"

scripts=()
while IFS= read -r -d '' file; do
  if [[ $file == *.sh ]] || head -n 1 "$file" | grep -qE '^#!.*\b(ba)?sh\b'; then
    scripts+=("${file#./}")
  fi
done < <(find . \( -path ./.git -o -path './build*' \) -prune -o -type f -print0 | sort -z)

# Every file under scripts/, .ci/ and tests/ that starts with "#!" is a shell
# script unless perl or python runs it: a narrower pattern above must not
# pass by checking fewer.
unchecked=()
while IFS= read -r -d '' file; do
  shebang=$(head -c 64 "$file" | tr -d '\0' | head -n 1)
  [[ $shebang == '#!'* && $shebang != *perl* && $shebang != *python* ]] || continue
  [[ " ${scripts[*]} " == *" ${file#./} "* ]] || unchecked+=("${file#./} ($shebang)")
done < <(find ./scripts ./.ci ./tests -type f -print0)
if [ ${#unchecked[@]} -gt 0 ]; then
  printf 'not checked: %s\n' "${unchecked[@]}"
  exit 1
fi
# No exit status is lost in a pipe: a bash script sets pipefail, and a sh
# script, whose shell may have no pipefail, makes no pipe.
lossy=()
for file in "${scripts[@]}"; do
  shebang=$(head -n 1 "$file")
  case $shebang in
    '#!/hint/'*) ;;
    '#!'*bash*) grep -qE '^set -[a-z]*o pipefail' "$file" || lossy+=("$file (bash without pipefail)") ;;
    '#!'*sh*) ! grep -qE '(^|[^|])[|]([^|]|$)' "$file" || lossy+=("$file (a pipe in sh)") ;;
  esac
done
if [ ${#lossy[@]} -gt 0 ]; then
  printf 'may lose a status in a pipe: %s\n' "${lossy[@]}"
  exit 1
fi
echo "shellcheck $("$shellcheck" --version | sed -n 's/^version: //p') over ${#scripts[@]} scripts"
"$shellcheck" "${scripts[@]}"
