#!/usr/bin/env bash
# Formats every C++ source (*.cpp, *.h of the program's folders, the tests, the benchmarks and the
# fuzz targets) in place with clang-format and the layout in .clang-format.
#
#   scripts/format.sh            format in place
#   scripts/format.sh --check    change nothing; list every line that is not formatted and fail
#
# The layout is what Debian 12's clang-format 14 makes of .clang-format; another version may lay
# out a few constructs differently, so the check is meant for that one.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

command -v clang-format >/dev/null || scripts/install-deps.sh clang-format
version=$(clang-format --version)
if [[ ! "$version" =~ version\ 14\. ]]; then
  echo "format: $version is not clang-format 14; its layout may differ from the one checked here" >&2
fi

mapfile -t sources < <(find app base gfx input framelog pacing game hud recording textlib tests bench fuzz \
  \( -name build -o -name third_party \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)

if ((check)); then
  if ! clang-format --style=file --dry-run -Werror "${sources[@]}"; then
    echo "format: the sources above are not formatted; scripts/format.sh formats them" >&2
    exit 1
  fi
  echo "format: ${#sources[@]} sources formatted"
else
  clang-format --style=file -i "${sources[@]}"
fi
