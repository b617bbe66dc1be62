#!/usr/bin/env bash
# Runs clang-tidy (check set in .clang-tidy, reasons in docs/static-analysis.md) over the program's
# sources: the portable ones with the native build's compile commands, the Windows ones (_win32)
# with the windows-clang build's, since clang-tidy parses them as Clang would compile them for
# that target. Any finding fails the run. Configures the two build trees when they are missing.
#   scripts/tidy.sh [FILE...]    only the named sources
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${TIDY_JOBS:-2}

for preset in native windows-clang; do
  if [[ ! -f build/$preset/compile_commands.json ]]; then
    cmake --preset "$preset" >/dev/null
  fi
done

if (($#)); then
  sources=("$@")
else
  mapfile -t sources < <(ls base/*.cpp textlib/*.cpp gfx/*.cpp input/*.cpp framelog/*.cpp pacing/*.cpp game/*.cpp hud/*.cpp recording/*.cpp app/*.cpp)
fi

list=$(mktemp)
trap 'rm -f "$list"' EXIT
for src in "${sources[@]}"; do
  case $(basename "$src" .cpp) in
    *_win32) echo "build/windows-clang $src" ;;
    *) echo "build/native $src" ;;
  esac
done >"$list"

start=$SECONDS
# One clang-tidy per source, two at a time; only the findings and errors are printed.
run_one='
  clang-tidy --quiet -p "$0" "$1" 2>&1 | grep -vE "^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$"
  exit "${PIPESTATUS[0]}"'
if ! xargs -P "$jobs" -L 1 bash -c "$run_one" <"$list"; then
  echo "clang-tidy: findings above (check set: .clang-tidy, docs/static-analysis.md)" >&2
  exit 1
fi
echo "clang-tidy: ${#sources[@]} sources clean in $((SECONDS - start)) s"
