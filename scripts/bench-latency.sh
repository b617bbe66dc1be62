#!/usr/bin/env bash
# Key-to-screen latency under Wine, seen from outside: on the virtual display a key press goes in
# through XTest and a 1 x 1 read of the X server's framebuffer, every 0.1 ms, times it until the
# E key's pixel on Vantorel's keyboard diagram changes colour; the same against a bare program
# that reads the keyboard through raw input and clears to green while a key is down. Each
# contender at 1600 x 900 borderless with VSync off, in rotating order round after round,
# irregular intervals between presses: the bare program left to queue (bare), the bare program
# held at a plain gate of its own (bare-event: the previous frame's GPU work done; bare-chain: the
# flip-model swap chain's waitable object, on DXVK only, since Wine's own DXGI has none), Vantorel
# with LowLatency=0 (queued) and Vantorel as shipped (vantorel). Prints the median and 90th
# percentile of each and their ratios to the queued bare loop's; exits 1 when Vantorel as shipped
# misses its target: on Wine's own Direct3D at most 0.6 of the queued bare loop's median, on DXVK
# at most 1.1 times the best gated bare loop's.
#
#   --d3d wine|dxvk|both (--dxvk: --d3d dxvk)   the Direct3D 11 every program runs on: Wine's own
#                                               (the default), DXVK, or each in turn
#
# Environment: LATENCY_ROUNDS (4), LATENCY_PRESSES (10 per round), LATENCY_CONTENDERS (a
# comma-separated choice of the contenders above; default: all that the Direct3D 11 has), and those of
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
run_bench latency --rounds "${LATENCY_ROUNDS:-4}" --presses "${LATENCY_PRESSES:-10}" --probe "$probe" \
  ${LATENCY_CONTENDERS:+--contenders "$LATENCY_CONTENDERS"}
