#!/usr/bin/env bash
# Start-up time under Wine, seen from outside: seconds from spawning `wine PROGRAM.exe` to its
# whole first picture in the X server's framebuffer, for Vantorel and two references beside it,
# 1600 x 900 borderless: the drawing reference (VantorelDrawReference.exe: the program's window
# and device, one shader compiled from HLSL source at start-up, a constant buffer at b0, a dynamic
# vertex buffer and one draw of small squares on the pixels watched below) and the bare
# clear-and-present program (VantorelBareKeys.exe). Vantorel's picture is whole when the clear
# colour, the keyboard diagram's space bar, the mouse diagram's body and the player box all show
# their colours at once (the pixels are read every 2 ms); the drawing reference's when its squares
# show the same colours there; the bare program's is its clear colour. Measured cold (the prefix's
# Wine server ended, and Mesa's and DXVK's compiled-shader caches emptied, before every run) and
# warm (a persistent Wine server, the caches kept), the three programs taking turns; prints every
# run with Vantorel's start-up breakdown (from its frame log's summary), the medians and
# Vantorel's ratio to each reference; exits 1 when Vantorel's warm median is above 1.15 times the
# drawing reference's.
#
#   --d3d wine|dxvk|both (--dxvk: --d3d dxvk)   the Direct3D 11 the programs run on: Wine's own
#                                               (the default), DXVK, or each in turn
#   --mode cold|warm|both                       which starts to measure (default both)
#
# Environment: STARTUP_RUNS (5 per program and mode), and those of scripts/bench-fps.sh.
set -euo pipefail
usage="usage: scripts/startup-time.sh [--d3d wine|dxvk|both | --dxvk] [--mode cold|warm|both]"
mode=both
source "$(dirname "$0")/../bench/reference/d3d_option.sh"
while (($#)); do
  if [[ "$1" == --mode && $# -ge 2 && "$2" =~ ^(cold|warm|both)$ ]]; then
    mode=$2
    shift 2
    continue
  fi
  take_d3d_option "$@" || { echo "$usage" >&2; exit 2; }
  shift "$d3d_taken"
done
check_d3d_option "$usage"
source "$(dirname "$0")/../bench/reference/bench_env.sh"
source "$root/bench/latency/build_probe.sh"
run_bench startup --runs "${STARTUP_RUNS:-5}" --probe "$probe" --mode "$mode"
