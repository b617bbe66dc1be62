#!/usr/bin/env bash
# Measures one frame of the program's own CPU work (input rules, gameplay, every draw into the
# recording target): builds the frame benchmark without sanitizers (Release, -O2) in a build
# directory of its own, runs it, then counts the frame's instructions under callgrind.
# Prints the machine, the time per frame and the instructions per frame.
#
# Environment: BENCH_BUILD_DIR (default build/bench), BENCH_REPETITIONS (default 5),
# CALLGRIND_FRAMES (frames run under callgrind, default 300).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build/bench}
repetitions=${BENCH_REPETITIONS:-5}
callgrind_frames=${CALLGRIND_FRAMES:-300}

for tool in cmake ninja python3 valgrind callgrind_annotate; do
  if ! command -v "$tool" >/dev/null; then
    echo "bench-frame: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

echo "== machine"
echo "cores: $(nproc)"
lscpu | grep 'Model name' | sed 's/  */ /g'
echo "memory: $(free -h | awk '/^Mem:/ {print $2}')"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== build ($build, Release -O2, no sanitizers)"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="" -DCMAKE_EXE_LINKER_FLAGS="" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log" >&2; exit 1; }
cmake --build "$build" --target vantorel_frame_bench -j 2
bench=$build/bench/vantorel_frame_bench

echo "== time ($repetitions repetitions of each case)"
"$bench" --benchmark_repetitions="$repetitions" --benchmark_display_aggregates_only=true \
  --benchmark_out="$build/frame-benchmark.json" --benchmark_out_format=json

echo "== instructions ($callgrind_frames frames under callgrind)"
out=$build/callgrind.frame.out
rm -f "$out"
valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='StepScriptedFrame*' \
  "$bench" --benchmark_filter='^Frame($|/)' --frame_iterations="$callgrind_frames" \
  >"$build/callgrind.frame.log" 2>&1 || { cat "$build/callgrind.frame.log" >&2; exit 1; }
stepped=$(sed -n 's/^frames stepped: \([0-9]*\)$/\1/p' "$build/callgrind.frame.log")
callgrind_annotate --inclusive=yes "$out" >"$build/callgrind.frame.txt" 2>/dev/null || true

python3 "$root/bench/frame_report.py" "$build/frame-benchmark.json" "$out" "$stepped"
echo "(callgrind breakdown by function: $build/callgrind.frame.txt)"
