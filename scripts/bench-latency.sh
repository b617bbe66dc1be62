#!/usr/bin/env bash
# Key-to-screen latency under Wine, seen from outside: on the virtual display a key press goes in
# through XTest and a 1 x 1 read of the X server's framebuffer, every 0.1 ms, times it until the
# E key's pixel on Vantorel's keyboard diagram changes colour; the same against a bare program
# that reads the keyboard through raw input and clears to green while a key is down. Three
# contenders, each at 1600 x 900 borderless with VSync off, in rotating order round after round,
# irregular intervals between presses: the bare program, Vantorel as it is (LowLatency=0) and
# Vantorel with LowLatency=1 (each frame waits for the previous frame's GPU work before reading
# input). Prints the median and 90th percentile of each and their ratios to the bare program's;
# exits 1 when Vantorel's median is above 1.15 times the bare program's, or LowLatency=1's above
# 0.6 times.
#
#   --d3d wine|dxvk|both (--dxvk: --d3d dxvk)   the Direct3D 11 every program runs on: Wine's own
#                                               (the default), DXVK, or each in turn
#
# Environment: LATENCY_ROUNDS (4), LATENCY_PRESSES (10 per round), and those of
# scripts/bench-fps.sh.
set -euo pipefail
usage="usage: scripts/bench-latency.sh [--d3d wine|dxvk|both | --dxvk]"
source "$(dirname "$0")/../bench/reference/d3d_option.sh"
while (($#)); do
  take_d3d_option "$@" || { echo "$usage" >&2; exit 2; }
  shift "$d3d_taken"
done
check_d3d_option "$usage"
source "$(dirname "$0")/../bench/reference/bench_env.sh"
source "$root/bench/latency/build_probe.sh"
run_bench latency --rounds "${LATENCY_ROUNDS:-4}" --presses "${LATENCY_PRESSES:-10}" --probe "$probe"
