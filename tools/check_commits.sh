#!/usr/bin/env bash
# Checks commit messages against CONTRIBUTING.md: a subject of at most 72 characters, a blank
# line between the subject and a body, and merges named for what they bring rather than git's
# "Merge branch 'x'".
#   tools/check_commits.sh                 the commits since the check was introduced
#   tools/check_commits.sh RANGE           the commits of a git revision range, e.g. main..HEAD
#   tools/check_commits.sh --message FILE  one message (what the commit-msg hook passes)
# Exit status 1 when a message breaks a rule; each is named with its commit.
set -euo pipefail
cd "$(dirname "$0")/.."

# The last commit before the check existed: older subjects are history and stay as they are.
since=32390adde65a2029eec08fe495303764814e55c5

# Prints a line per broken rule of the message on stdin, prefixed with $1.
check() {
  awk -v who="$1" '
    NR == 1 {
      subject = $0
      if (length(subject) > 72) printf "%s: subject is %d characters (at most 72): %s\n", who, length(subject), subject
      if (subject ~ /^Merge (branch|remote-tracking branch) /) printf "%s: name the merge for what it brings: %s\n", who, subject
      if (subject ~ /^[ \t]*$/) printf "%s: empty subject\n", who
    }
    NR == 2 && $0 !~ /^[ \t]*$/ { printf "%s: a blank line must follow the subject\n", who }
  '
}

if [ "${1:-}" = --message ]; then
  # Lines git strips (comments) do not count.
  problems=$(grep -v '^#' "$2" | check "this commit")
  [ -z "$problems" ] && exit 0
  echo "$problems" >&2
  exit 1
fi

if [ -n "${1:-}" ]; then
  range=$1
else
  base=$(git rev-parse -q --verify "$since^{commit}" 2>/dev/null || true)
  if [ -n "$base" ]; then
    range="$base..HEAD"
  else
    range="HEAD^!"  # a shallow clone without the base: the newest commit alone
  fi
fi

problems=
for commit in $(git rev-list "$range"); do
  problems+=$(git log -1 --format=%B "$commit" | check "$(git log -1 --format=%h "$commit")")
  problems+=$'\n'
done
problems=$(printf '%s' "$problems" | sed '/^$/d')
if [ -n "$problems" ]; then
  echo "$problems" >&2
  exit 1
fi
echo "commit messages: $(git rev-list --count "$range") checked, all hold"
