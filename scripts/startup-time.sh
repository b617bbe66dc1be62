#!/usr/bin/env bash
# Start-up time under Wine, seen from outside: seconds from spawning `wine PROGRAM.exe` to its
# first picture in the X server's framebuffer (a pixel the first frame fills with the clear
# colour, read every 0.1 ms), for Vantorel and for the bare program beside it, 1600 x 900
# borderless. Measured cold (the prefix's Wine server ended before every run) and warm (a
# persistent Wine server), alternating the two programs; prints every run, the medians and their
# ratio; exits 1 when Vantorel's median is above 1.5 times the bare program's.
#
#   --d3d wine|dxvk|both (--dxvk: --d3d dxvk)   the Direct3D 11 both programs run on: Wine's own
#                                               (the default), DXVK, or each in turn
#
# Environment: STARTUP_RUNS (5 per program and mode), and those of scripts/bench-fps.sh.
set -euo pipefail
usage="usage: scripts/startup-time.sh [--d3d wine|dxvk|both | --dxvk]"
source "$(dirname "$0")/../bench/reference/d3d_option.sh"
while (($#)); do
  take_d3d_option "$@" || { echo "$usage" >&2; exit 2; }
  shift "$d3d_taken"
done
check_d3d_option "$usage"
source "$(dirname "$0")/../bench/reference/bench_env.sh"
source "$root/bench/latency/build_probe.sh"
run_bench startup --runs "${STARTUP_RUNS:-5}" --probe "$probe"
