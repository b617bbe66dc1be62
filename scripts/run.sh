#!/usr/bin/env bash
# Installs what is missing, builds the Windows program and runs it under Wine.
# With a display (DISPLAY set) the program simply runs there until you quit it (Escape).
# Without one it runs on a private virtual display: a screenshot is saved after a few seconds
# (build/screenshots/vantorel.png, copied to docs/screenshot.png for the README), the program is ended with Escape and its exit code checked.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh
cmake --preset windows
cmake --build --preset windows --target Vantorel runtime_files

bin_dir=$root/build/windows/bin
export WINEPREFIX=${WINEPREFIX:-$root/build/windows/wineprefix}
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEDEBUG=-all
cmake/wine-prefix.sh "$WINEPREFIX"

if [[ -n "${DISPLAY:-}" ]]; then
  # The program reads .\config.ini and .\Shaders\ from its working directory.
  cd "$bin_dir"
  exec wine Vantorel.exe
fi

screenshot_dir=$root/build/screenshots
screenshot=$screenshot_dir/vantorel.png
wine_log=$screenshot_dir/wine.log
mkdir -p "$screenshot_dir"
settle_seconds=5    # frames drawn before the screenshot
window_timeout=90   # Wine and Direct3D on a software renderer start slowly
exit_timeout=30

work=$(mktemp -d)
xvfb_pid=
wine_pid=
cleanup() {
  if [[ -n "$wine_pid" ]] && kill -0 "$wine_pid" 2>/dev/null; then kill "$wine_pid" 2>/dev/null || true; fi
  if [[ -n "$wine_pid" ]]; then timeout 30 wineserver -k 2>/dev/null || true; fi
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# Xvfb picks a free display number itself and writes it to the given descriptor.
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
wait_for 20 grep -q '[0-9]' "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(tr -dc '0-9' <"$work/display")

program_running() { kill -0 "$wine_pid" 2>/dev/null; }
find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true; }
window_or_error_box() { [[ -n "$(find_window '^Vantorel$')" || -n "$(find_window '^Error$')" ]] || ! program_running; }

(cd "$bin_dir" && exec wine Vantorel.exe) >"$wine_log" 2>&1 </dev/null &
wine_pid=$!

if ! wait_for "$window_timeout" window_or_error_box; then
  echo "No window appeared within $window_timeout s; Wine's output: $wine_log" >&2
  exit 1
fi
if ! program_running; then
  wait "$wine_pid" || true
  echo "The program ended before opening its window; Wine's output: $wine_log" >&2
  exit 1
fi

error_box=$(find_window '^Error$')
if [[ -n "$error_box" ]]; then
  xwd -root -silent | convert xwd:- "$screenshot"
  echo "Start-up failed: the program shows an error box (screenshot: $screenshot)." >&2
  # Each start-up failure shows up to two boxes; close them so the program can end.
  for _ in 1 2 3; do
    box=$(find_window '^Error$')
    [[ -n "$box" ]] && xdotool key --window "$box" Return
    wait_for 5 bash -c "! kill -0 $wine_pid 2>/dev/null" && break
  done
  exit 1
fi

sleep "$settle_seconds"
window=$(find_window '^Vantorel$')
xwd -id "$window" -silent | convert xwd:- "$screenshot"
# The README shows the picture of the latest run.
mkdir -p "$root/docs"
cp "$screenshot" "$root/docs/screenshot.png"

# No window manager: the keyboard focus follows the pointer, so Escape needs the pointer inside.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
sleep 0.3
xdotool key Escape

if ! wait_for "$exit_timeout" bash -c "! kill -0 $wine_pid 2>/dev/null"; then
  echo "The program did not end within $exit_timeout s of Escape (screenshot: $screenshot)" >&2
  exit 1
fi
status=0
wait "$wine_pid" || status=$?
if ((status != 0)); then
  echo "The program ended with exit code $status (expected 0); Wine's output: $wine_log" >&2
  exit 1
fi
echo "Vantorel ran and ended with exit code 0. Screenshot: $screenshot"
