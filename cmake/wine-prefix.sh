#!/usr/bin/env bash
# Creates the build tree's Wine prefix once; tests that run Windows programs depend on it.
#   wine-prefix.sh PREFIX [SEED]
# With SEED, a prefix another build has made, PREFIX is a clone of it (Wine's 700 MB of built-in
# libraries linked, the rest copied, as the end-to-end tests clone theirs): under a second instead
# of a Wine boot of ten or more.
set -euo pipefail
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEDEBUG=-all
seed=${2:-}
if [[ ! -f "$1/system.reg" && -n "$seed" && -f "$seed/system.reg" ]]; then
  WINEPREFIX=$(cd "$seed" && pwd) wineserver -w  # its registry files are whole once its server is gone
  rm -rf "$1"
  PYTHONPATH="$(dirname "$0")/../tests/e2e" python3 -c \
    'import sys; from pathlib import Path; from vantorel_e2e import clone_prefix; clone_prefix(Path(sys.argv[1]), Path(sys.argv[2]))' \
    "$seed" "$1"
fi
mkdir -p "$1"
export WINEPREFIX=$(cd "$1" && pwd)  # Wine refuses a relative prefix
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
test -f "$WINEPREFIX/system.reg"
