#!/usr/bin/env bash
# Records a frame log of a real run under Wine and draws it: Vantorel.exe runs with
# --frame-log and --seconds on a private virtual display while xdotool holds the movement keys
# (W, then W with Shift, then A and D) and moves the mouse in small steps, then
# scripts/plot-frames.py draws the log.
#
# Usage: scripts/record-frame-log.sh [SECONDS] [OUTPUT_DIR]
#   SECONDS     length of the run in seconds of frames (default 20)
#   OUTPUT_DIR  where frames.csv, frames.csv.summary.txt and frames.csv.png go
#               (default build/frame-log)
# Environment: VANTOREL_BUILD_DIR (default build/windows), WINEPREFIX (default: the build tree's).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-20}
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "SECONDS must be a whole number above 0, not \"$seconds\" (usage: $0 [SECONDS] [OUTPUT_DIR])" >&2; exit 2; }
output=$(mkdir -p "${2:-$root/build/frame-log}" && cd "${2:-$root/build/frame-log}" && pwd)

build_dir=${VANTOREL_BUILD_DIR:-$root/build/windows}
if [[ -z "${VANTOREL_BUILD_DIR:-}" ]]; then
  cmake --preset windows >/dev/null
fi
cmake --build "$build_dir" -j 2 --target Vantorel runtime_files
export WINEPREFIX=${WINEPREFIX:-$build_dir/wineprefix}
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEDEBUG=-all
cmake/wine-prefix.sh "$WINEPREFIX"
export WINEPREFIX=$(cd "$WINEPREFIX" && pwd)

window_timeout=90
exit_timeout=$((seconds + 120))  # start-up on a busy machine, then the run itself

source "$root/scripts/virtual-display.sh"
program_running() { kill -0 "$wine_pid" 2>/dev/null; }
find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true; }
window_shown() { [[ -n "$(find_window '^Vantorel$')" ]] || ! program_running; }

start_virtual_display

# A copy of the runnable folder, so the log is written beside nothing else.
cp -r "$build_dir/bin" "$work/run"
# The pointer starts inside the window, where the program will hold it: no jump turns the view.
xdotool mousemove 400 300
# Without address randomization, as every Wine start here (cmake/wine-run.sh says why).
(cd "$work/run" && exec setarch -R wine Vantorel.exe --frame-log frames.csv --seconds "$seconds") \
  >"$work/wine.log" 2>&1 </dev/null &
wine_pid=$!
wait_for "$window_timeout" window_shown || { echo "No window within $window_timeout s" >&2; exit 1; }
program_running || { echo "The program ended before its window opened: $(cat "$work/wine.log")" >&2; exit 1; }

# Input until the program ends by itself: each round holds keys for about a second while the mouse
# moves in small steps. xdotool fails harmlessly once the window is gone.
send_input() {
  local keys=("w" "shift+w" "a" "d")
  local round=0
  while program_running; do
    local key=${keys[round % ${#keys[@]}]}
    xdotool keydown "$key" 2>/dev/null || true
    for step in 1 2 3 4 5 6 7 8 9 10; do
      xdotool mousemove_relative -- $(( (round % 2) ? -6 : 6 )) $(( step % 2 ? 2 : -2 )) 2>/dev/null || true
      sleep 0.1
    done
    xdotool keyup "$key" 2>/dev/null || true
    sleep 0.5  # a pause without input: frames without latency in between
    round=$((round + 1))
  done
}
send_input &
input_pid=$!

if ! wait_for "$exit_timeout" bash -c "! kill -0 $wine_pid 2>/dev/null"; then
  echo "The program did not end within $exit_timeout s" >&2
  exit 1
fi
status=0
wait "$wine_pid" || status=$?
wait "$input_pid" 2>/dev/null || true
((status == 0)) || { echo "The program ended with exit code $status (expected 0)" >&2; exit 1; }

cp "$work/run/frames.csv" "$work/run/frames.csv.summary.txt" "$output/"
scripts/plot-frames.py "$output/frames.csv" >/dev/null
cat "$output/frames.csv.summary.txt"
echo "Log: $output/frames.csv  Picture: $output/frames.csv.png"
