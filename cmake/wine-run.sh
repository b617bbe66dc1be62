#!/usr/bin/env bash
# Runs a Windows program under Wine with the build tree's own prefix and, when no display is set,
# on a private virtual display (Direct3D under Wine needs an X server even when drawing off-screen).
set -euo pipefail
build_dir=${VANTOREL_BUILD_DIR:-$(pwd)}
while [[ ! -f "$build_dir/CMakeCache.txt" && "$build_dir" != / ]]; do build_dir=$(dirname "$build_dir"); done
export WINEPREFIX=${WINEPREFIX:-$build_dir/wineprefix}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree=;mshtml="}
export WINEDEBUG=${WINEDEBUG:--all}
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" wine "$@"
fi
exec wine "$@"
