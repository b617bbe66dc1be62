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

python3 - "$build/frame-benchmark.json" "$out" "$stepped" <<'PY'
import json, sys

report_path, callgrind_path, stepped = sys.argv[1], sys.argv[2], sys.argv[3]
with open(report_path) as f:
    runs = json.load(f)["benchmarks"]

print("== results")
# Real time counts the time the frame spent waiting for a core on a busy machine as well; CPU
# time counts only the time the process ran.
for name in ("Frame", "FrameWithTheFrameTimeGraph", "FrameWithMouseFlood/10000"):
    mine = [r for r in runs if r["run_name"] == name]
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[mine[0]["time_unit"]]
    reps = [r for r in mine if r["run_type"] == "iteration"]
    median = next(r for r in mine if r.get("aggregate_name") == "median")
    for kind in ("real_time", "cpu_time"):
        values = [r[kind] * scale for r in reps]
        print(f"{name}: {kind.replace('_', ' ')} per frame median {median[kind] * scale:.2f} us "
              f"(repetitions {min(values):.2f} .. {max(values):.2f} us)")

total = None
with open(callgrind_path) as f:
    for line in f:
        if line.startswith(("summary:", "totals:")):
            total = int(line.split()[1])
frames = int(stepped) if stepped else 0
if not total or frames <= 0:
    sys.exit("bench-frame: no callgrind count for the frame function")
print(f"Frame: instructions per frame {total / frames:,.0f} ({total:,} instructions over {frames} frames)")
PY
echo "(callgrind breakdown by function: $build/callgrind.frame.txt)"
