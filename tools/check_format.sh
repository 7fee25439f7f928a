#!/usr/bin/env bash
# Checks the C++ files that changed against the repo's .clang-format:
#   tools/check_format.sh          the files changed since the merge base with main (since the
#                                  last commit when HEAD is on main), committed or not
#   tools/check_format.sh BASE     the files changed since the commit BASE
#   tools/check_format.sh --all    every C++ file of the tree
# Outside a git checkout it checks every file. Exit status 1 when one is not formatted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=${CLANG_FORMAT:-clang-format}
patterns=('*.h' '*.hpp' '*.cpp' '*.cc')

every_file() {
  if git rev-parse --git-dir >/dev/null 2>&1; then
    git ls-files -- "${patterns[@]}"
  else
    find . -path ./build\* -prune -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \
      -o -name '*.cc' \) -print | sed 's|^\./||'
  fi
}

base=
if [ "${1:-}" != --all ] && git rev-parse --git-dir >/dev/null 2>&1; then
  if [ -n "${1:-}" ]; then
    base=$(git rev-parse --verify "$1^{commit}")
  else
    for ref in main origin/main; do
      if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
        base=$(git merge-base HEAD "$ref")
        break
      fi
    done
    if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
      base=$(git rev-parse -q --verify 'HEAD~1^{commit}' || true)
    fi
  fi
fi

if [ -n "$base" ]; then
  mapfile -t files < <({
    git diff --name-only --diff-filter=ACMR "$base" -- "${patterns[@]}"
    git ls-files --others --exclude-standard -- "${patterns[@]}"
  } | sort -u)
  what="changed since ${base:0:12}"
else
  mapfile -t files < <(every_file)
  what="in the tree"
fi

if [ ${#files[@]} -eq 0 ]; then
  echo "format: no C++ files $what"
  exit 0
fi
if "$format" --dry-run -Werror "${files[@]}"; then
  echo "format: ${#files[@]} C++ file(s) $what are formatted"
else
  echo "format: files above differ from .clang-format; fix them with: $format -i FILE..." >&2
  exit 1
fi
