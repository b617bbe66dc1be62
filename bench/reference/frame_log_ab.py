"""Two builds of Vantorel.exe side by side, by their own frame logs: alternating rounds of the same
run, capped (MaxFrameRate=60) and uncapped, in one window set-up on one Direct3D 11.

    python3 bench/reference/frame_log_ab.py --before DIR --after DIR [--d3d wine|dxvk]
        [--setup 1600x900|800x600] [--rounds 3] [--seconds 10] [--warmup 2]

DIR is a runnable folder (Vantorel.exe, Shaders/, config.ini), for example build/windows/bin of
two checkouts. Each run writes a frame log (--frame-log) and ends itself (--seconds); the rows of
the warm-up are left out. Prints, per build and round: the frame's own work (work_ms) at the 99th
percentile and the frames with more than 5 ms of it, the capped frame times' 1st to 99th
percentile, and the uncapped frame times' 99th percentile and frame rate. It builds nothing: it compares what it is given. Run it with the
environment the bench scripts set (WINEPREFIX, WINEDLLOVERRIDES, VANTOREL_E2E_TOOLS;
bench/reference/bench_env.sh).
"""

from __future__ import annotations

import argparse
import csv
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO_ROOT / "tests/e2e"))
import vantorel_e2e as e2e  # noqa: E402  (the path above makes it importable)

SETUPS = {
    "1600x900": {"VSync": 0, "WindowWidth": 1600, "WindowHeight": 900, "Borderless": 1},
    "800x600": {"VSync": 0},
}
WORK_SPIKE_MS = 5.0


def nearest_rank(values: list[float], share: float) -> float:
    """The value at rank ceil(share * n) from the smallest, as the frame log's summary ranks."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def read_rows(path: Path, warmup: float) -> list[dict]:
    with path.open(newline="") as file:
        return [row for row in csv.DictReader(file) if float(row["time_s"]) >= warmup]


def run_once(folder: Path, env: dict, seconds: float, warmup: float) -> list[dict]:
    log = folder / "frames.csv"
    log.unlink(missing_ok=True)
    process = subprocess.run(["wine", "Vantorel.exe", "--frame-log", log.name, "--seconds",
                              str(int(math.ceil(seconds + warmup)))],
                             cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, timeout=seconds + warmup + 120)
    e2e.stop_wineserver(env)
    if process.returncode != 0:
        raise SystemExit(f"{folder}: exit code {process.returncode}")
    rows = read_rows(log, warmup)
    if not rows:
        raise SystemExit(f"{folder}: no frames after the warm-up in its frame log")
    return rows


def figures(capped: list[dict], uncapped: list[dict]) -> dict:
    work = [float(r["work_ms"]) for r in capped]
    capped_frames = [float(r["frame_ms"]) for r in capped]
    frames = [float(r["frame_ms"]) for r in uncapped]
    return {
        "work_p99": nearest_rank(work, 0.99),
        "work_spikes": sum(1 for w in work if w > WORK_SPIKE_MS),
        "capped_frames": len(capped_frames),
        "capped_p1": nearest_rank(capped_frames, 0.01),
        "capped_p99": nearest_rank(capped_frames, 0.99),
        "uncapped_p99": nearest_rank(frames, 0.99),
        "uncapped_fps": len(frames) / (sum(frames) / 1000),
    }


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--before", type=Path, required=True)
    parser.add_argument("--after", type=Path, required=True)
    parser.add_argument("--d3d", choices=["wine", "dxvk"], default="wine")
    parser.add_argument("--setup", choices=list(SETUPS), default="1600x900")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--warmup", type=float, default=2)
    args = parser.parse_args()

    display = e2e.VirtualDisplay()
    env = e2e.wine_environment(display.name, d3d=args.d3d, one_core=False)
    folders = {}
    try:
        for name, source in (("before", args.before), ("after", args.after)):
            for cap in (60, 0):
                folder = Path(tempfile.mkdtemp(prefix=f"vantorel-ab-{name}-"))
                shutil.copytree(source, folder, dirs_exist_ok=True)
                if args.d3d == "dxvk":
                    e2e.add_dxvk(folder)
                keys = dict(SETUPS[args.setup], MaxFrameRate=cap)
                (folder / "config.ini").write_text(e2e.format_config({"display": keys, "game": {"Debug": 0}}),
                                                   encoding="utf-8", newline="")
                folders[(name, cap)] = folder
        print(f"load average before: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}")
        print(f"{args.d3d}, {args.setup}, {args.rounds} rounds of {args.seconds:.0f} s after {args.warmup:.0f} s")
        print("build   round  work p99  work>5ms  capped p1-p99      uncapped p99  uncapped fps")
        results = {"before": [], "after": []}
        for round_number in range(1, args.rounds + 1):
            order = ["before", "after"] if round_number % 2 else ["after", "before"]
            for name in order:
                capped = run_once(folders[(name, 60)], env, args.seconds, args.warmup)
                uncapped = run_once(folders[(name, 0)], env, args.seconds, args.warmup)
                f = figures(capped, uncapped)
                results[name].append(f)
                print(f"{name:7s} {round_number:5d}  {f['work_p99']:6.2f} ms  {f['work_spikes']:3d} of {f['capped_frames']:3d}"
                      f"  {f['capped_p1']:5.1f}-{f['capped_p99']:5.1f} ms  {f['uncapped_p99']:7.2f} ms"
                      f"  {f['uncapped_fps']:8.1f}", flush=True)
        for name, rows in results.items():
            print(f"{name}: uncapped fps mean {statistics.fmean(r['uncapped_fps'] for r in rows):.1f}, "
                  f"work p99 worst {max(r['work_p99'] for r in rows):.2f} ms, "
                  f"capped spread worst {max(r['capped_p99'] - r['capped_p1'] for r in rows):.1f} ms")
        print(f"load average after: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}")
    finally:
        for folder in folders.values():
            shutil.rmtree(folder, ignore_errors=True)
        display.stop()
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
