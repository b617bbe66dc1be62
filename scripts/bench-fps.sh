#!/usr/bin/env bash
# Frame rate under Wine: Vantorel.exe (VSync off) against the bare clear-and-present reference on
# the same virtual display, in alternating rounds, in the default 800 x 600 window and in a
# 1600 x 900 borderless window (all three panels on screen). Both are counted by Wine's own present
# counter (the fps debug channel). Prints each program's frames per second and the ratio for each
# set-up; exits 1 when Vantorel stays below 0.9 of the reference in either.
#
#   scripts/bench-fps.sh --frame-time-graph   instead: Vantorel with FrameTimeGraph=1 against
#                                             FrameTimeGraph=0, 1600 x 900 borderless, alternating
#                                             rounds (BENCH_ROUNDS, default 4); exits 1 when the
#                                             graph costs more than 2 % of the frame rate
#   scripts/bench-fps.sh --low-latency        instead: Vantorel with LowLatency=1 against
#                                             LowLatency=0, in both set-ups, alternating rounds
#                                             (BENCH_ROUNDS, default 4); exits 1 when LowLatency=1
#                                             (the default) is below 0.97 of LowLatency=0 (the
#                                             queued loop) in either
#   scripts/bench-fps.sh --variants           instead: what each group of the frame's work costs,
#                                             the program's frame with one group left out at a
#                                             time (VantorelFrameVariant.exe) against the whole
#                                             frame and the bare loop, both set-ups
#                                             (BENCH_ROUNDS, default 2; BENCH_SECONDS, default 8)
#   scripts/bench-fps.sh --cap-pauses         instead: Vantorel with MaxFrameRate=60, 1600 x 900
#                                             borderless, its process stopped six times for
#                                             50 ms; the share of a core its main thread uses
#                                             before and after the pauses, and the capped frames'
#                                             spread; exits 1 when the thread uses a quarter of a
#                                             core or more after the pauses
#   scripts/bench-fps.sh --timedemo           instead: the committed recording
#                                             bench/recordings/walk.vrec played as fast as the
#                                             program goes (--replay --timedemo), in both set-ups,
#                                             BENCH_ROUNDS rounds (default 5): the same frames every
#                                             round; prints each round's figures and the rounds'
#                                             spread; exits 1 when a round's digests differ
#   scripts/bench-fps.sh --record-cost        instead: Vantorel recording its run (--record)
#                                             against not recording, 1600 x 900 borderless,
#                                             alternating rounds (BENCH_ROUNDS, default 4); exits 1
#                                             when recording costs more than 2 % of the frame rate
#   --d3d wine|dxvk|both (--dxvk: --d3d dxvk) the Direct3D 11 every program runs on: Wine's own
#                                             (the default), DXVK (third_party/dxvk), or each in
#                                             turn in one session
#
# Environment: BENCH_ROUNDS (2), BENCH_SECONDS (10 per run), BENCH_WARMUP (3),
# VANTOREL_BUILD_DIR (build/windows, configured with the windows preset), BENCH_NO_BUILD=1 to use
# the binaries as they are, WINEPREFIX (default build/windows/wineprefix-bench, created if missing),
# BENCH_DRY_RUN=1 to build and measure nothing and print the measurement the options chose.
set -euo pipefail
usage="usage: scripts/bench-fps.sh [--frame-time-graph | --low-latency | --variants | --cap-pauses | --timedemo | --record-cost] [--d3d wine|dxvk|both | --dxvk]"
command=fps
seconds_default=10
rounds=${BENCH_ROUNDS:-2}
source "$(dirname "$0")/../bench/reference/d3d_option.sh"
while (($#)); do
  case "$1" in
    --frame-time-graph) command=graph; rounds=${BENCH_ROUNDS:-4} ;;
    --low-latency) command=lowlatency; rounds=${BENCH_ROUNDS:-4} ;;
    --variants) command=variants; seconds_default=8 ;;
    --cap-pauses) command=cappauses ;;
    --timedemo) command=timedemo; rounds=${BENCH_ROUNDS:-5} ;;
    --record-cost) command=recordcost; rounds=${BENCH_ROUNDS:-4} ;;
    *)
      take_d3d_option "$@" || { echo "$usage" >&2; exit 2; }
      shift "$d3d_taken"
      continue
      ;;
  esac
  shift
done
check_d3d_option "$usage"
source "$(dirname "$0")/../bench/reference/bench_env.sh"
if [[ $command == cappauses ]]; then
  run_bench cappauses
elif [[ $command == timedemo ]]; then
  run_bench timedemo --rounds "$rounds"
else
  run_bench "$command" --rounds "$rounds" --seconds "${BENCH_SECONDS:-$seconds_default}" --warmup "${BENCH_WARMUP:-3}"
fi
