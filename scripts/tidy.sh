#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy (tests/.clang-tidy for the suites) over every
# file the build compiles, from build/compile_commands.json; any finding is an error.
#   scripts/tidy.sh                 the whole tree (about 3 minutes on 6 cores, 8 on 2: not in CI)
#   scripts/tidy.sh src/ble/ ...    only the files whose paths match these patterns
#   scripts/tidy.sh --fix ...       applies the fixes clang-tidy offers, then says what is left
#   ZELTO_JOBS=N                    parallel jobs (default: every core)
# The build must have been configured first (scripts/test.sh does it). The browser's own files
# (src/web/, src/platform/web/, src/platform/radio/web/browser/) are compiled by emscripten only,
# so they are not in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=()
if [ "${1:-}" = "--fix" ]; then
  fix=(-fix -format)
  shift
fi
database=build/compile_commands.json
[ -f "$database" ] || { echo "tidy.sh: no $database; build first (scripts/test.sh)" >&2; exit 2; }
for tool in clang-tidy-14 run-clang-tidy-14 clang-apply-replacements-14; do
  command -v "$tool" >/dev/null || { echo "tidy.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done

# Every file of the tree by default; a pattern given names a path below it.
patterns=("$PWD/")
if [ $# -gt 0 ]; then
  patterns=()
  for p in "$@"; do patterns+=("$PWD/$p"); done
fi
jobs=${ZELTO_JOBS:-$(nproc 2>/dev/null || echo 2)}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy-14 -p build -j "$jobs" -quiet -clang-tidy-binary clang-tidy-14 \
  -clang-apply-replacements-binary clang-apply-replacements-14 "${fix[@]}" "${patterns[@]}" >"$log" 2>&1 || status=$?
# The findings and the lines that show them, without colour or clang-tidy's counts of what it
# left out.
sed -i 's/\x1b\[[0-9;]*m//g' "$log"
grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^clang-tidy-14 |^Running clang-tidy' "$log" || true
findings=$(grep -c -E '(warning|error): .*\[[a-z]+-' "$log" || true)
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
  echo "tidy: $findings findings" >&2
  exit 1
fi
echo "tidy: no findings"
