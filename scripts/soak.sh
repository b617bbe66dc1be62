#!/usr/bin/env bash
# Soak run under Wine: Vantorel.exe (VSync off) plays scripted input through xdotool (movement and
# sprint keys, jump and action, the three mouse buttons, the wheel, motion) for SOAK_SECONDS. Its
# working set and handle count are read from outside (process_stats.exe, same prefix) at
# SOAK_BASELINE_SECONDS and every SOAK_SAMPLE_SECONDS after; at the end both must lie within 2 MB
# and 10 handles of the baseline, and Escape must end the program with exit code 0. Exits 1
# otherwise. Not part of CI: the full run takes ten minutes.
#
# Environment: SOAK_SECONDS (600), SOAK_BASELINE_SECONDS (60), SOAK_SAMPLE_SECONDS (60),
# SOAK_DEBUG (1: Debug console on, read through a pseudo-terminal), VANTOREL_BUILD_DIR,
# BENCH_NO_BUILD, WINEPREFIX, BENCH_DRY_RUN (see scripts/bench-fps.sh).
set -euo pipefail
source "$(dirname "$0")/../bench/reference/bench_env.sh"
exec python3 "$root/bench/reference/wine_bench.py" --bin-dir "$bin_dir" --bench-dir "$bench_dir" \
  soak --seconds "${SOAK_SECONDS:-600}" --baseline "${SOAK_BASELINE_SECONDS:-60}" \
  --sample-every "${SOAK_SAMPLE_SECONDS:-60}" --debug "${SOAK_DEBUG:-1}"
