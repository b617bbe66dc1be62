#!/usr/bin/env bash
# Key-to-screen latency under Wine, seen from outside: on the virtual display a key press goes in
# through XTest and a 1 x 1 read of the X server's framebuffer, every 0.1 ms, times it until the
# E key's pixel on Vantorel's keyboard diagram changes colour; the same against a bare program
# that reads the keyboard through raw input and clears to green while a key is down. Both at
# 1600 x 900 borderless with VSync off, in alternating rounds, irregular intervals between
# presses. Prints the median and 90th percentile of each and the ratio of the medians; exits 1
# when Vantorel's median is above 1.15 times the bare program's.
#
# Environment: LATENCY_ROUNDS (4), LATENCY_PRESSES (10 per round), and those of
# scripts/bench-fps.sh.
set -euo pipefail
source "$(dirname "$0")/../bench/reference/bench_env.sh"
source "$root/bench/latency/build_probe.sh"
exec python3 "$root/bench/reference/wine_bench.py" --bin-dir "$bin_dir" --bench-dir "$bench_dir" \
  latency --rounds "${LATENCY_ROUNDS:-4}" --presses "${LATENCY_PRESSES:-10}" --probe "$probe"
