#!/usr/bin/env bash
# Builds everything and runs every test: native unit tests, Windows tests under Wine, end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset native
cmake --build --preset native
ctest --preset native
cmake --preset windows
cmake --build --preset windows
ctest --preset windows

# The second compiler: Clang builds everything again and the Windows tests run on its build;
# then clang-tidy (docs/static-analysis.md), which reads the native and Clang compile commands.
cmake --preset windows-clang
cmake --build --preset windows-clang
ctest --preset windows-clang
scripts/tidy.sh
echo "scripts/test.sh: every test passed in $((SECONDS / 60)) min $((SECONDS % 60)) s"
