#!/usr/bin/env bash
# Start-up time under Wine, seen from outside: seconds from spawning `wine PROGRAM.exe` to its
# first picture in the X server's framebuffer (a pixel the first frame fills with the clear
# colour, read every 0.1 ms), for Vantorel and for the bare program beside it, 1600 x 900
# borderless. Measured cold (the prefix's Wine server ended before every run) and warm (a
# persistent Wine server), alternating the two programs; prints every run, the medians and their
# ratio; exits 1 when Vantorel's median is above 1.5 times the bare program's.
#
# Environment: STARTUP_RUNS (5 per program and mode), and those of scripts/bench-fps.sh.
set -euo pipefail
source "$(dirname "$0")/../bench/reference/bench_env.sh"
source "$root/bench/latency/build_probe.sh"
exec python3 "$root/bench/reference/wine_bench.py" --bin-dir "$bin_dir" --bench-dir "$bench_dir" \
  startup --runs "${STARTUP_RUNS:-5}" --probe "$probe"
