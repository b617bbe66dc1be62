#!/usr/bin/env bash
# Creates the build tree's Wine prefix once; tests that run Windows programs depend on it.
set -euo pipefail
export WINEPREFIX=$1
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEDEBUG=-all
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
test -f "$WINEPREFIX/system.reg"
