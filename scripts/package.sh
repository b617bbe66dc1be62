#!/usr/bin/env bash
# Makes the release for Windows users: build/dist/Vantorel-<version>-win64.zip, one folder with
# Vantorel.exe, Shaders\, the commented config.ini and README.txt (package/CMakeLists.txt says
# what goes in; the version is project()'s in CMakeLists.txt).
#   scripts/package.sh                  builds the windows preset, then packs into build/dist
#   scripts/package.sh BUILD_DIR OUT    packs an already built tree into OUT (the package test)
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# == 0)); then
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j2 --target Vantorel runtime_files
  build_dir=build/windows
  out_dir=build/dist
elif (($# == 2)); then
  build_dir=$1
  out_dir=$2
else
  echo "usage: $0 [BUILD_DIR OUT_DIR]" >&2
  exit 2
fi

mkdir -p "$out_dir"
out_dir=$(cd "$out_dir" && pwd)
log=$(cpack --config "$build_dir/CPackConfig.cmake" -B "$out_dir")
# CPack leaves its staging folder beside the zip.
rm -rf "$out_dir/_CPack_Packages"
zip=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$log")
if [[ ! -f $zip ]]; then
  echo "$log" >&2
  exit 1
fi
echo "$zip"
