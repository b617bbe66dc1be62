#!/usr/bin/env bash
# Frame rate under Wine: Vantorel.exe (VSync off, Debug console on, read through a pseudo-terminal)
# against two reference programs on the same virtual display, run in turn for several rounds:
# the same-sequence reference (the program's window, device and one recorded frame's Direct3D 11
# calls, replayed without any per-frame logic) and the bare one (clear and Present only).
# Prints each program's frames per second and the ratios; exits 1 when Vantorel stays below 0.9 of
# the same-sequence reference.
#
# Environment: BENCH_ROUNDS (3), BENCH_SECONDS (10 per run), BENCH_WARMUP (2),
# VANTOREL_BUILD_DIR (build/windows, configured with the windows preset), BENCH_NO_BUILD=1 to use
# the binaries as they are, WINEPREFIX (default build/windows/wineprefix-bench, created if missing).
set -euo pipefail
source "$(dirname "$0")/../bench/reference/bench_env.sh"
exec python3 "$root/bench/reference/wine_bench.py" --bin-dir "$bin_dir" --bench-dir "$bench_dir" \
  fps --rounds "${BENCH_ROUNDS:-3}" --seconds "${BENCH_SECONDS:-10}" --warmup "${BENCH_WARMUP:-2}"
