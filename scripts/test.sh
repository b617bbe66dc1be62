#!/usr/bin/env bash
# Builds everything and runs every test: native unit tests, Windows tests under Wine, end-to-end
# tests, the Windows tests again on the Clang build, and clang-tidy. Prints how long each step took.
set -euo pipefail
cd "$(dirname "$0")/.."

# As many compilers as cores: Ninja's default, two more, cost about a tenth more time here (more
# compilers than cores share the caches and memory without finishing sooner).
jobs=$(nproc)

steps=()
step() {
  local start=$SECONDS
  "$@"
  steps+=("$(printf '%5d s  %s' $((SECONDS - start)) "$*")")
}

step scripts/install-deps.sh
step cmake --preset native
step cmake --build --preset native -j "$jobs"
step ctest --preset native
step cmake --preset windows
step cmake --build --preset windows -j "$jobs"
step ctest --preset windows

# The second compiler: Clang builds everything again and the Windows tests run on its build;
# then clang-tidy (docs/static-analysis.md), which reads the native and Clang compile commands.
step cmake --preset windows-clang
step cmake --build --preset windows-clang -j "$jobs"
step ctest --preset windows-clang
step scripts/tidy.sh

printf '%s\n' "${steps[@]}"
echo "scripts/test.sh: every test passed in $((SECONDS / 60)) min $((SECONDS % 60)) s"
