#!/usr/bin/env bash
# Runs a Windows program under Wine with the build tree's own prefix and, when no display is set,
# on a private virtual display (Direct3D under Wine needs an X server even when drawing off-screen).
# The display gets the end-to-end tests' WM_STATE stub (tests/e2e/tools/wm_state_stub.c): without
# a window manager Wine waits two seconds for each window it hides, every "Error" box a test
# answers included.
set -euo pipefail
build_dir=${VANTOREL_BUILD_DIR:-$(pwd)}
while [[ ! -f "$build_dir/CMakeCache.txt" && "$build_dir" != / ]]; do build_dir=$(dirname "$build_dir"); done
export WINEPREFIX=${WINEPREFIX:-$build_dir/wineprefix}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree=;mshtml="}
export WINEDEBUG=${WINEDEBUG:--all}
# Without address randomization: otherwise, now and then, a Wine process finds its heap where
# Wine must map the shared user data as it starts, and ends at once with exit code 1
# (keep_wine_heaps_low in tests/e2e/vantorel_e2e.py tells the whole story).
wine=(setarch -R wine)
if [[ -n "${DISPLAY:-}" ]]; then
  exec "${wine[@]}" "$@"
fi

stub=$build_dir/e2e-tools/wm_state_stub
[[ -x "$stub" ]] || { echo "wine-run.sh: no $stub: build the test targets first" >&2; exit 1; }
work=$(mktemp -d)
xvfb_pid=
stub_pid=
cleanup() {
  if [[ -n "$stub_pid" ]]; then kill "$stub_pid" 2>/dev/null || true; wait "$stub_pid" 2>/dev/null || true; fi
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the given descriptor: no race with
# other displays starting at the same time.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 200; i++)); do
  grep -q '[0-9]' "$work/display" && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q '[0-9]' "$work/display" || { echo "wine-run.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(tr -dc '0-9' <"$work/display")

"$stub" >"$work/stub" &
stub_pid=$!
for ((i = 0; i < 200; i++)); do
  grep -q ready "$work/stub" && break
  kill -0 "$stub_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q ready "$work/stub" || { echo "wine-run.sh: the WM_STATE stub did not start" >&2; exit 1; }

status=0
"${wine[@]}" "$@" || status=$?
exit "$status"
