#!/usr/bin/env bash
# Creates the build tree's Wine prefix once; tests that run Windows programs depend on it.
set -euo pipefail
mkdir -p "$1"
export WINEPREFIX=$(cd "$1" && pwd)  # Wine refuses a relative prefix
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEDEBUG=-all
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
test -f "$WINEPREFIX/system.reg"
