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
echo "scripts/test.sh: every test passed in $((SECONDS / 60)) min $((SECONDS % 60)) s"
