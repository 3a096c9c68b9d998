#!/usr/bin/env bash
# Checks that the C++ lines changed since .clang-format was last changed are formatted by it.
#   scripts/format-check.sh              check; a diff of what clang-format would change, and status 1
#   scripts/format-check.sh --fix        reformat those lines in place instead
#   scripts/format-check.sh --base REV   lines changed since REV instead
# The lines are those of the working tree that differ from the base commit, committed or not. The
# base is found in the history, so a fresh clone needs no state of its own; the tree written before
# the style was set is left as it is. A shallow clone that lacks that commit checks what it has.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=
base=
while [ $# -gt 0 ]; do
  case "$1" in
    --fix) fix=-i ;;
    --base) base=${2:?format-check.sh: --base needs a revision}; shift ;;
    *) echo "format-check.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
  shift
done

for tool in git clang-format-14 clang-format-diff-14; do
  command -v "$tool" >/dev/null || { echo "format-check.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done

if [ -z "$base" ]; then
  base=$(git log -1 --format=%H -- .clang-format)
  # Not committed yet: every change in the working tree is new.
  [ -n "$base" ] || base=HEAD
fi
git rev-parse --verify --quiet "$base^{commit}" >/dev/null || { echo "format-check.sh: no commit '$base'" >&2; exit 2; }

changes=$(git diff -U0 --no-color --no-ext-diff --diff-filter=AM "$base" -- '*.h' '*.cpp')
lines=$(printf '%s\n' "$changes" | grep -c '^+[^+]' || true)
files=$(printf '%s\n' "$changes" | grep -c '^+++ ' || true)
what="$lines changed lines in $files files since $(git rev-parse --short "$base")"

wrong=$(printf '%s\n' "$changes" | clang-format-diff-14 -p1 -binary clang-format-14 $fix)
if [ -n "$fix" ]; then
  echo "format-check: $what reformatted where needed"
elif [ -n "$wrong" ]; then
  printf '%s\n' "$wrong"
  echo "format-check: of $what, the lines above are not as .clang-format has them (scripts/format-check.sh --fix)" >&2
  exit 1
else
  echo "format-check: $what, all formatted"
fi
