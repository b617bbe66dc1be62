#!/usr/bin/env bash
# Start-up time under Wine, seen from outside: seconds from spawning `wine PROGRAM.exe` to its
# whole first picture in the X server's framebuffer, for Vantorel and for the bare
# clear-and-present program beside it, 1600 x 900 borderless. Vantorel's picture is whole when the
# clear colour, the keyboard diagram's space bar, the mouse diagram's body and the player box all
# show their colours at once (the pixels are read every 0.1 ms); the bare program's is its clear
# colour. Measured cold (the prefix's Wine server ended, and Mesa's and DXVK's compiled-shader
# caches emptied, before every run) and warm (a persistent Wine server, the caches kept),
# alternating the two programs; prints every run with Vantorel's start-up breakdown (from its
# frame log's summary), the medians and their ratio; exits 1 when Vantorel's warm median is above
# 1.3 times the bare program's.
#
#   --d3d wine|dxvk|both (--dxvk: --d3d dxvk)   the Direct3D 11 both programs run on: Wine's own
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
