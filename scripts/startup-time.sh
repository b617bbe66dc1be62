#!/usr/bin/env bash
# Start-up time under Wine: seconds from spawning `wine Vantorel.exe` to the first frame-rate line
# on its Debug console, which the program writes right after its first Present. Measured cold (the
# prefix's Wine server ended before every run) and warm (a persistent Wine server), several runs
# each; prints every run and the medians.
#
# Environment: STARTUP_RUNS (5 per mode), VANTOREL_BUILD_DIR, BENCH_NO_BUILD, WINEPREFIX (see
# scripts/bench-fps.sh).
set -euo pipefail
source "$(dirname "$0")/../bench/reference/bench_env.sh"
exec python3 "$root/bench/reference/wine_bench.py" --bin-dir "$bin_dir" --bench-dir "$bench_dir" \
  startup --runs "${STARTUP_RUNS:-5}"
