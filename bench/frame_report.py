#!/usr/bin/env python3
"""The report of scripts/bench-frame.sh: the time per frame of the frame benchmark's cases from its
JSON output (median and range of the repetitions, real and processor time), and the instructions
per frame from the callgrind count of the frames it stepped.

Usage: bench/frame_report.py BENCHMARK.json CALLGRIND.out FRAMES_STEPPED
"""
import json
import sys

# The frame benchmark's cases the report reads (bench/frame_benchmark.cpp).
CASES = ("Frame", "FrameWithTheFrameTimeGraph", "FrameWithMouseFlood/10000")
MICROSECONDS = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def time_lines(runs):
    """One line per case and kind of time: the median of the repetitions and their range, in us."""
    lines = []
    # Real time counts the time the frame spent waiting for a core on a busy machine as well; CPU
    # time counts only the time the process ran.
    for name in CASES:
        mine = [r for r in runs if r["run_name"] == name]
        reps = [r for r in mine if r["run_type"] == "iteration"]
        median = next((r for r in mine if r.get("aggregate_name") == "median"), None)
        # Google Benchmark writes no aggregates for a single repetition (BENCH_REPETITIONS=1): the
        # median is then that repetition's.
        if median is None and len(reps) == 1:
            median = reps[0]
        if not reps or median is None:
            raise SystemExit(f"bench-frame: no repetitions and median of {name} in the benchmark's report")
        scale = MICROSECONDS[mine[0]["time_unit"]]
        for kind in ("real_time", "cpu_time"):
            values = [r[kind] * scale for r in reps]
            lines.append(f"{name}: {kind.replace('_', ' ')} per frame median {median[kind] * scale:.2f} us "
                         f"(repetitions {min(values):.2f} .. {max(values):.2f} us)")
    return lines


def callgrind_total(lines):
    """The instruction count of a callgrind output: its summary (or totals) line."""
    total = None
    for line in lines:
        if line.startswith(("summary:", "totals:")):
            total = int(line.split()[1])
    return total


def instructions_line(total, frames):
    if not total or frames <= 0:
        raise SystemExit("bench-frame: no callgrind count for the frame function")
    return f"Frame: instructions per frame {total / frames:,.0f} ({total:,} instructions over {frames} frames)"


def main(argv):
    report_path, callgrind_path, stepped = argv
    with open(report_path) as f:
        runs = json.load(f)["benchmarks"]
    print("== results")
    for line in time_lines(runs):
        print(line)
    with open(callgrind_path) as f:
        total = callgrind_total(f)
    print(instructions_line(total, int(stepped) if stepped else 0))


if __name__ == "__main__":
    main(sys.argv[1:])
