#!/usr/bin/env bash
# Installs what is missing, builds the Windows program and runs it under Wine.
# With a display (DISPLAY set) the program simply runs there until you quit it (Escape).
# Without one it runs on a private virtual display: a screenshot is saved after a few seconds
# (build/screenshots/vantorel.png), the program is ended with Escape and its exit code checked.
#
#   scripts/run.sh --readme-shot   makes the README's picture, docs/screenshot.png: always on a
#                                  private virtual display, 1600 x 900 borderless so that every
#                                  diagram is inside the window, with the E key and the left
#                                  mouse button held so that their highlight shows
#   scripts/run.sh --graph-shot    makes the README's second picture, docs/frame-time-graph.png:
#                                  the same window with FrameTimeGraph=1, the program's process
#                                  stopped for 0.6 s (a stall the graph shows beyond its scale),
#                                  cut to the bottom-right corner
#   scripts/run.sh --dxvk [...]    runs on DXVK, the Direct3D 11 over Vulkan that Proton and the
#                                  Steam Deck use, instead of Wine's own Direct3D 11: from a copy
#                                  of the runnable folder (build/windows/bin-dxvk) with DXVK's
#                                  d3d11.dll and dxgi.dll (third_party/dxvk/x64) beside the
#                                  executable, and Wine told to load those before its own. Combines
#                                  with the options above, whose pictures then stay in
#                                  build/screenshots/ (readme-dxvk.png, graph-dxvk.png) and leave
#                                  the README's alone; at the end it says which d3d11.dll loaded
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

readme_shot=false
graph_shot=false
dxvk=false
for option in "$@"; do
  case "$option" in
    --readme-shot) readme_shot=true ;;
    --graph-shot) readme_shot=true; graph_shot=true ;;
    --dxvk) dxvk=true ;;
    *) echo "usage: scripts/run.sh [--dxvk] [--readme-shot | --graph-shot]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh
cmake --preset windows
cmake --build --preset windows --target Vantorel runtime_files

bin_dir=$root/build/windows/bin
export WINEPREFIX=${WINEPREFIX:-$root/build/windows/wineprefix}
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEDEBUG=-all
cmake/wine-prefix.sh "$WINEPREFIX"
if $dxvk; then
  # The program's own folder stays as the build left it (the tests copy it); DXVK runs from a
  # copy with its two DLLs beside the executable, which Wine loads, native before built-in, in
  # place of its own d3d11 and dxgi. DXVK draws through Vulkan: Mesa's lavapipe here.
  dxvk_dlls=$root/third_party/dxvk/x64
  for dll in d3d11 dxgi; do
    [[ -f "$dxvk_dlls/$dll.dll" ]] || { echo "No $dxvk_dlls/$dll.dll (scripts/build-dxvk.sh makes it)" >&2; exit 1; }
  done
  dxvk_bin_dir=$root/build/windows/bin-dxvk
  rm -rf "$dxvk_bin_dir"
  cp -r "$bin_dir" "$dxvk_bin_dir"
  cp "$dxvk_dlls/d3d11.dll" "$dxvk_dlls/dxgi.dll" "$dxvk_bin_dir/"
  bin_dir=$dxvk_bin_dir
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;d3d11,dxgi=n,b"
fi
# Wine starts without address randomization here, as in the tests (cmake/wine-run.sh says why).

if [[ -n "${DISPLAY:-}" ]] && ! $readme_shot; then
  # The program reads .\config.ini and .\Shaders\ from its working directory.
  cd "$bin_dir"
  exec setarch -R wine Vantorel.exe
fi

# Wine names each DLL it loads and whether it was the native or its built-in one: the run on DXVK
# says at the end which d3d11.dll it had.
$dxvk && export WINEDEBUG=+loaddll
screenshot_dir=$root/build/screenshots
screenshot=$screenshot_dir/vantorel.png
$dxvk && screenshot=$screenshot_dir/vantorel-dxvk.png
$readme_shot && screenshot=$screenshot_dir/readme.png
$readme_shot && $dxvk && screenshot=$screenshot_dir/readme-dxvk.png
wine_log=$screenshot_dir/wine.log
mkdir -p "$screenshot_dir"
settle_seconds=5    # frames drawn before the screenshot
window_timeout=90   # Wine and Direct3D on a software renderer start slowly
exit_timeout=30

source "$root/scripts/virtual-display.sh"

# The README's picture runs from a copy of the runnable folder with its own configuration.
run_dir=$bin_dir
readme_width=1600
readme_height=900
if $readme_shot; then
  run_dir=$work/run
  cp -r "$bin_dir" "$run_dir"
  # Wine has not seen the pointer before the first button press, so it reports that press with
  # the pointer's whole distance from (0, 0) as motion: a zero turn factor keeps the start-up view.
  printf '[display]\r\nBorderless=1\r\nWindowX=0\r\nWindowY=0\r\nWindowWidth=%d\r\nWindowHeight=%d\r\nFrameTimeGraph=%d\r\n[controls]\r\nmSensibility=0\r\n' \
    "$readme_width" "$readme_height" "$($graph_shot && echo 1 || echo 0)" >"$run_dir/config.ini"
fi

start_virtual_display

program_running() { kill -0 "$wine_pid" 2>/dev/null; }
find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true; }
window_or_error_box() { [[ -n "$(find_window '^Vantorel$')" || -n "$(find_window '^Error$')" ]] || ! program_running; }

# The pointer waits where Wine will park it when the program hides and confines the cursor (the
# screen's centre, which lies inside the window): any jump of the pointer reaches the program as
# mouse motion and would turn the camera away from the start-up view.
if $readme_shot; then xdotool mousemove 960 540; fi

# In a session of its own, so that its Windows process can be found among everyone's.
(cd "$run_dir" && exec setsid setarch -R wine Vantorel.exe) >"$wine_log" 2>&1 </dev/null &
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
if $graph_shot; then
  # The graph fills with the frames of a few more seconds (frames are slow on a busy machine).
  sleep 15
  # A stall: the program's own Windows process (not the wine launcher) stopped for 0.6 s. The
  # graph then shows it beyond its scale, moving left as newer frames come in.
  process=$(ps -eo pid=,sess=,comm= | awk -v s="$wine_pid" '$2 == s && $3 == "Vantorel.exe" {print $1}')
  if [[ -z "$process" ]]; then
    echo "The program's Windows process was not found" >&2
    exit 1
  fi
  kill -STOP "$process"; sleep 0.6; kill -CONT "$process"
  sleep 1.5
  xwd -id "$window" -silent | convert xwd:- "$screenshot"
  graph_picture=$root/docs/frame-time-graph.png
  $dxvk && graph_picture=$screenshot_dir/graph-dxvk.png
  mkdir -p "$(dirname "$graph_picture")"
  # The bottom-right corner: the overlay with the graph, and the foot of the keyboard diagram.
  convert "$screenshot" -crop 600x420+1000+480 +repage "$graph_picture"
elif $readme_shot; then
  # The pointer is already inside the window, so the key reaches it (no window manager: the
  # focus follows the pointer). Held controls show in their "held" colour from the frame after
  # they went down.
  xdotool keydown e mousedown 1
  sleep 1
  xwd -id "$window" -silent | convert xwd:- "$screenshot"
  xdotool keyup e mouseup 1
  if ! $dxvk; then
    mkdir -p "$root/docs"
    cp "$screenshot" "$root/docs/screenshot.png"
  fi
else
  xwd -id "$window" -silent | convert xwd:- "$screenshot"
fi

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
if $dxvk; then
  # The program imports d3d11.dll, so Wine names it at start-up: DXVK's is the native one.
  loaded=$(grep -a 'Loaded L".*\\d3d11\.dll"' "$wine_log" | head -n 1 || true)
  if [[ "$loaded" != *": native" ]]; then
    echo "The program did not run on DXVK: ${loaded:-no d3d11.dll was loaded} (Wine's output: $wine_log)" >&2
    exit 1
  fi
  echo "Direct3D 11 by DXVK: ${loaded#*trace:loaddll:}"
fi
if $graph_shot; then
  echo "Vantorel ran and ended with exit code 0. Picture: ${graph_picture#"$root"/}"
elif $readme_shot && ! $dxvk; then
  echo "Vantorel ran and ended with exit code 0. README picture: docs/screenshot.png"
else
  echo "Vantorel ran and ended with exit code 0. Screenshot: $screenshot"
fi
