"""Measurements of the real Vantorel.exe and the reference programs under Wine on a virtual display:
frame rate (fps), the frame rate with the frame-time graph on against off (graph), with
LowLatency=1 against LowLatency=0 (lowlatency), start-up time to the first presented frame
(startup; the whole first picture), key-to-screen latency (latency) and the soak run (soak).
Called by scripts/bench-fps.sh, scripts/bench-latency.sh, scripts/startup-time.sh and
scripts/soak.sh, which build the programs and choose the prefix; run those rather than this file.

--d3d chooses the Direct3D 11 every program of a measurement runs on: Wine's own (wine, the
default) or DXVK (dxvk: its DLLs beside the programs, as the end-to-end tests run it).

It reuses the end-to-end library (tests/e2e/vantorel_e2e.py) for the virtual display, the Wine
environment, the program under a pseudo-terminal and the rendering of the console screen. Every
process it starts is ended by process id, and the prefix's Wine processes with `wineserver -k`.
Only the Python standard library is used.
"""

from __future__ import annotations

import argparse
import csv
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO_ROOT / "tests/e2e"))
import vantorel_e2e as e2e  # noqa: E402  (the path above makes it importable)

FRAME_RATE_LINE = re.compile(r"(\d+\.\d{6}) FPS \((\d+)\) (-?\d+)")
REFERENCES = {"bare_present": "VantorelBarePresent.exe"}
# The program's own frame with groups of its work left out (bench/reference/frame_variant_win32.cpp).
FRAME_VARIANT = "VantorelFrameVariant.exe"
# Each variant leaves one group out; "full" leaves nothing out and is the variants' own baseline.
VARIANTS = ["full", "world", "panels", "overlay", "text", "memory", "blending"]
# Wine counts the presents of every program: its OpenGL (under its own Direct3D) prints
# "trace:fps:wglSwapBuffers @ approx N fps", its Vulkan (under DXVK)
# "trace:fps:X11DRV_vkQueuePresentKHR 0x... @ approx Nfps, total Mfps".
PRESENT_RATE_LINE = re.compile(r"trace:fps:\w+ (?:\S+ )?@ approx (\d+(?:\.\d+)?) ?fps")
# The two window set-ups the frame rate is compared in: the default window, and a borderless
# 1600 x 900 one, wide enough for all three panels (at 800 x 600 the controller diagram lies
# outside the window).
FPS_SETUPS = [
    ("800 x 600 window", {"VSync": 0}),
    ("1600 x 900 borderless", {"VSync": 0, "WindowWidth": 1600, "WindowHeight": 900, "Borderless": 1}),
]
FPS_TARGET = 0.9
GRAPH_TARGET = 0.98  # the frame-time graph on, against off
RECORD_TARGET = 0.98  # the run recorded (--record), against not recorded
# The committed recording the timedemo plays (bench/recordings/make_bench_recording.py made it).
BENCH_RECORDING = REPO_ROOT / "bench/recordings/walk.vrec"
TIMEDEMO_LINE = re.compile(r"Timedemo: (\d+) frames in ([0-9.]+) s, ([0-9.]+) FPS mean, 1% low ([0-9.]+) FPS, "
                           r"99th percentile frame time ([0-9.]+) ms")
REPLAY_LINE = re.compile(r"Replay: (\d+) of (\d+) frames played; (.*)")
LOW_LATENCY_FPS_TARGET = 0.97  # LowLatency=1 (the default) against LowLatency=0 (the queued loop): no slower beyond noise
# The Direct3D 11 the programs run on (--d3d): "wine" or "dxvk".
D3D = "wine"
D3D_NAMES = {"wine": "Wine's own Direct3D 11 (wined3d over OpenGL, llvmpipe)",
             "dxvk": "DXVK's Direct3D 11 (over Vulkan, lavapipe)"}
# The whole first picture, warm, against the drawing reference's (VantorelDrawReference.exe: one
# shader compiled at start-up, a constant buffer, a dynamic vertex buffer and one draw), on each
# Direct3D 11. The bare clear-and-present program is reported beside it.
STARTUP_TARGET = 1.15
CAP_PAUSES_TARGET = 0.25  # the capped loop's main thread after pauses: less than this share of a core
PROCESS_STATS = "process_stats.exe"
POLL = 0.05


def log(text: str) -> None:
    print(text, flush=True)


def bench_environment(display: e2e.VirtualDisplay) -> dict:
    """The Wine environment of every program a measurement starts, on the chosen Direct3D 11."""
    log(f"Direct3D 11: {D3D_NAMES[D3D]}")
    # Wine's and Mesa's defaults, as a user runs: the tests' one-core settings take away the
    # driver's own threads and with them the frame queue that pacing is measured against.
    return e2e.wine_environment(display.name, d3d=D3D, one_core=False)


# ----------------------------------------------------------------------------------------------
# Run folder and console


def make_run_folder(bin_dir: Path, bench_dir: Path, display: dict, game: dict) -> Path:
    """A private copy of the runnable folder with the bench programs beside Vantorel.exe and a
    config.ini holding only the given keys (every other key keeps its default)."""
    folder = Path(tempfile.mkdtemp(prefix="vantorel-bench-"))
    shutil.copytree(bin_dir, folder, dirs_exist_ok=True)
    for exe in list(REFERENCES.values()) + [PROCESS_STATS, FRAME_VARIANT]:
        source = bench_dir / exe
        if not source.is_file():
            raise SystemExit(f"{source} is missing: build the bench_reference target")
        shutil.copy2(source, folder / exe)
    if D3D == "dxvk":
        e2e.add_dxvk(folder)
    (folder / "config.ini").write_text(e2e.format_config({"display": display, "game": game}),
                                       encoding="utf-8", newline="")
    return folder


class ConsoleReader:
    """Renders the program's console incrementally (the end-to-end library re-renders the whole
    transcript on every look, which costs too much processor time while a benchmark runs)."""

    def __init__(self, program: e2e.ProgramRun):
        self.program = program
        self.offset = 0
        self.pending = ""
        self.screen = e2e.TerminalScreen()

    def last_frame_rate(self):
        """(frames per second, frames in interval, usage) of the frame-rate line now on screen."""
        with self.program._lock:
            chunk = bytes(self.program._raw[self.offset:])
            self.offset += len(chunk)
        text = self.pending + chunk.decode("utf-8", errors="replace")
        # Hold back an escape sequence cut at the end of what has arrived.
        cut = text.rfind("\x1b")
        if cut >= 0 and len(text) - cut < 32 and not (e2e._CSI.match(text, cut) or e2e._OSC.match(text, cut)):
            text, self.pending = text[:cut], text[cut:]
        else:
            self.pending = ""
        self.screen.feed(text)
        for line in reversed(self.screen.lines[-4:]):
            match = FRAME_RATE_LINE.search("".join(line))
            if match:
                return float(match.group(1)), int(match.group(2)), int(match.group(3))
        return None


def quit_program(env: dict, program: e2e.ProgramRun, timeout: float = 30, attempts: int = 3) -> int | None:
    """Escape with the pointer in the main window; the exit code, or None when it did not end.
    Escape is pressed again if the program is still running a while later (on a loaded machine a
    key can arrive before the pointer move has given the window the keyboard focus)."""
    for attempt in range(attempts):
        window_id = e2e.first_window(env, "^Vantorel$")
        if window_id:
            window = e2e.window_geometry(env, window_id)
            e2e.xdotool(env, "mousemove", str(window.center[0]), str(window.center[1]))
            time.sleep(0.3)
            e2e.xdotool(env, "key", "Escape")
        elif attempt == 0:
            log("  no main window found to send Escape to")
        try:
            return program.process.wait(timeout=timeout / attempts)
        except subprocess.TimeoutExpired:
            log(f"  still running {timeout / attempts * (attempt + 1):.0f} s after Escape")
    return None


def finish(env: dict, program: e2e.ProgramRun | None) -> None:
    if program is not None:
        program.stop()
    e2e.stop_wineserver(env)


# ----------------------------------------------------------------------------------------------
# Frame rate


def measure_present_rate(folder: Path, env: dict, name: str, warmup: float, seconds: float,
                         leave_out: str | None = None, extra: list | tuple = ()) -> dict:
    """Frames per second as Wine's own present counter reports them (WINEDEBUG fps channel, one
    line about every second for any Direct3D program), averaged over the lines that arrive after
    the warm-up. The same counter for Vantorel and the reference, so neither is measured by a
    rule of its own."""
    exe = "Vantorel.exe" if name == "vantorel" else REFERENCES[name]
    if leave_out is not None:
        # The program's entry point with a group left out ("full": nothing); run as the program.
        exe, env = FRAME_VARIANT, dict(env, VANTOREL_LEAVE_OUT="" if leave_out == "full" else leave_out)
    frame_log = folder / "frames.csv"
    frame_log.unlink(missing_ok=True)
    # Vantorel also logs every frame, which gives a second figure by its own high-resolution
    # counter; the ratio itself stays on Wine's counter, the one rule both programs share.
    arguments = ([*extra, "--frame-log", frame_log.name] if name == "vantorel"
                 else ["--warmup", "1", "--seconds", str(warmup + seconds + 30)])
    counted = dict(env, WINEDEBUG="-all,trace+fps")
    process = subprocess.Popen(["wine", exe, *arguments], cwd=folder, env=counted, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
    samples = []
    started = [None]

    def read() -> None:
        for raw in process.stderr:
            match = PRESENT_RATE_LINE.search(raw.decode(errors="replace"))
            if match:
                now = time.monotonic()
                if started[0] is None:
                    started[0] = now
                samples.append((now - started[0], float(match.group(1))))

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    exit_code = None
    try:
        deadline = time.monotonic() + 120
        while started[0] is None:
            if time.monotonic() > deadline or process.poll() is not None:
                raise SystemExit(f"{exe} presented no frames (no fps trace line)")
            time.sleep(POLL)
        while time.monotonic() - started[0] < warmup + seconds and process.poll() is None:
            time.sleep(POLL)
        if name == "vantorel":
            exit_code = quit_program(env, _Running(process))
        else:
            exit_code = 0
    finally:
        e2e.end_process(process)
        e2e.stop_wineserver(env)
    values = [fps for at, fps in samples if warmup <= at <= warmup + seconds]
    if not values:
        raise SystemExit(f"no present-rate lines from {exe} after the warm-up")
    return {"fps": statistics.fmean(values), "lines": len(values), "min": min(values),
            "max": max(values), "exit": exit_code,
            "log_fps": frame_log_rate(frame_log, warmup, seconds) if name == "vantorel" else None}


def frame_log_rate(path: Path, warmup: float, seconds: float) -> float | None:
    """Frames per second from the program's own frame log: the frames that ended within the
    measured window, over the time they took."""
    try:
        with path.open(newline="") as file:
            rows = [row for row in csv.DictReader(file)
                    if warmup <= float(row["time_s"]) <= warmup + seconds]
    except (OSError, KeyError, ValueError):
        return None
    total_ms = sum(float(row["frame_ms"]) for row in rows)
    return len(rows) / (total_ms / 1000) if total_ms > 0 else None


class _Running:
    """The piece of e2e.ProgramRun that quit_program uses, for a plainly started process."""

    def __init__(self, process: subprocess.Popen):
        self.process = process


def command_fps(args) -> int:
    display = e2e.VirtualDisplay()
    env = bench_environment(display)
    ratios, bad_exits = {}, []
    log(f"load average before: {load_average()}")
    try:
        for setup, display_keys in FPS_SETUPS:
            folder = make_run_folder(args.bin_dir, args.bench_dir, display_keys, {"Debug": 0})
            results = {"vantorel": [], "bare_present": []}
            try:
                # The first run after a pause (a build, another benchmark) runs slower, whichever
                # program it is; a short unmeasured run of each keeps that out of the rounds.
                for name in ["vantorel", "bare_present"]:
                    warm = measure_present_rate(folder, env, name, 1, 2)
                    log(f"{setup}: warm-up     {name:12s} {warm['fps']:8.1f} fps (not counted)")
                for round_number in range(1, args.rounds + 1):
                    order = ["vantorel", "bare_present"]
                    # Alternate the order so that neither program always runs first.
                    if round_number % 2 == 0:
                        order.reverse()
                    for name in order:
                        result = measure_present_rate(folder, env, name, args.warmup, args.seconds)
                        results[name].append(result)
                        own = (f", {result['log_fps']:.1f} fps by its frame log"
                               if result["log_fps"] is not None else "")
                        log(f"{setup}: round {round_number} {name:12s} {result['fps']:8.1f} fps "
                            f"({result['lines']} seconds between {result['min']:.0f} and {result['max']:.0f}, "
                            f"exit {result['exit']}{own})")
                        if name == "vantorel" and result["exit"] != 0:
                            bad_exits.append((setup, result["exit"]))
            finally:
                shutil.rmtree(folder, ignore_errors=True)
            means = {name: statistics.fmean(r["fps"] for r in runs) for name, runs in results.items()}
            per_round = [v["fps"] / b["fps"] for v, b in zip(results["vantorel"], results["bare_present"])]
            ratios[setup] = means["vantorel"] / means["bare_present"]
            log(f"{setup}: Vantorel {means['vantorel']:.1f} fps, bare clear+present {means['bare_present']:.1f} fps, "
                f"ratio {ratios[setup]:.3f} (per round: " + " ".join(f"{r:.3f}" for r in per_round) + ")")
    finally:
        display.stop()
    log(f"load average after: {load_average()}")

    log("")
    log("frames per second by Wine's present counter, Vantorel against the bare clear-and-present reference:")
    for setup, ratio in ratios.items():
        log(f"{setup:24s} ratio {ratio:.3f}  {'met' if ratio >= FPS_TARGET else 'NOT met'} (target {FPS_TARGET})")
    if bad_exits:
        log(f"Vantorel did not end with exit code 0 after Escape: {bad_exits}")
    return 0 if all(r >= FPS_TARGET for r in ratios.values()) and not bad_exits else 1


def measure_configurations(args, env: dict, setup: str, configurations: dict, arguments: dict | None = None) -> dict:
    """Vantorel's frame rate in each of the given configurations ({name: display keys}), in
    alternating rounds on one display, counted by Wine's present counter: {name: [results]}.
    arguments: {name: the program's extra command-line arguments} for some of them."""
    arguments = arguments or {}
    folders = {name: make_run_folder(args.bin_dir, args.bench_dir, keys, {"Debug": 0})
               for name, keys in configurations.items()}
    results = {name: [] for name in folders}
    try:
        for round_number in range(1, args.rounds + 1):
            order = list(folders)
            if round_number % 2 == 0:
                order.reverse()
            for name in order:
                result = measure_present_rate(folders[name], env, "vantorel", args.warmup, args.seconds,
                                              extra=arguments.get(name, ()))
                results[name].append(result)
                own = f", {result['log_fps']:.1f} fps by its frame log" if result["log_fps"] is not None else ""
                log(f"{setup}: round {round_number} {name:12s} {result['fps']:8.1f} fps ({result['lines']} seconds "
                    f"between {result['min']:.0f} and {result['max']:.0f}, exit {result['exit']}{own})")
    finally:
        for folder in folders.values():
            shutil.rmtree(folder, ignore_errors=True)
    return results


def compare_configurations(results: dict, tried: str, base: str) -> tuple[dict, float, list]:
    """The mean frame rates, the ratio of tried's mean to base's, and the ratio of each round."""
    means = {name: statistics.fmean(r["fps"] for r in runs) for name, runs in results.items()}
    per_round = [t["fps"] / b["fps"] for t, b in zip(results[tried], results[base])]
    return means, means[tried] / means[base], per_round


def command_graph(args) -> int:
    """Vantorel with the frame-time graph on against the same program with it off, 1600 x 900
    borderless, in alternating rounds on one display, both counted by Wine's present counter."""
    display = e2e.VirtualDisplay()
    env = bench_environment(display)
    setup_name, setup = FPS_SETUPS[1]
    try:
        results = measure_configurations(args, env, setup_name, {
            "graph off": {**setup, "FrameTimeGraph": 0}, "graph on": {**setup, "FrameTimeGraph": 1}})
    finally:
        display.stop()
    means, ratio, per_round = compare_configurations(results, "graph on", "graph off")
    log("")
    log(f"{setup_name}: graph on {means['graph on']:.1f} fps, graph off {means['graph off']:.1f} fps, "
        f"ratio {ratio:.3f} (per round: " + " ".join(f"{r:.3f}" for r in per_round) + ")")
    met = ratio >= GRAPH_TARGET
    log(f"{'met' if met else 'NOT met'} (target: the graph costs at most {1 - GRAPH_TARGET:.0%} of the frame rate)")
    return 0 if met else 1


def command_record_cost(args) -> int:
    """Vantorel recording its run (--record) against the same program not recording, 1600 x 900
    borderless, in alternating rounds on one display, both counted by Wine's present counter."""
    display = e2e.VirtualDisplay()
    env = bench_environment(display)
    setup_name, setup = FPS_SETUPS[1]
    try:
        results = measure_configurations(args, env, setup_name, {"not recorded": setup, "recorded": setup},
                                         arguments={"recorded": ["--record", "run.vrec"]})
    finally:
        display.stop()
    means, ratio, per_round = compare_configurations(results, "recorded", "not recorded")
    log("")
    log(f"{setup_name}: recorded {means['recorded']:.1f} fps, not recorded {means['not recorded']:.1f} fps, "
        f"ratio {ratio:.3f} (per round: " + " ".join(f"{r:.3f}" for r in per_round) + ")")
    met = ratio >= RECORD_TARGET
    log(f"{'met' if met else 'NOT met'} (target: recording costs at most {1 - RECORD_TARGET:.0%} of the frame rate)")
    return 0 if met else 1


def run_timedemo(folder: Path, env: dict, recording: str, timeout: float = 600) -> dict:
    """Plays the recording as fast as the program goes (--replay --timedemo) and returns the
    figures it prints, whether every digest matched, and its exit code."""
    process = subprocess.Popen(["wine", "Vantorel.exe", "--replay", recording, "--timedemo"], cwd=folder, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        output, _ = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise SystemExit(f"the timedemo of {recording} did not end within {timeout:.0f} s") from None
    finally:
        e2e.end_process(process)
        e2e.stop_wineserver(env)
    text = output.decode(errors="replace")
    figures, replay = TIMEDEMO_LINE.search(text), REPLAY_LINE.search(text)
    if figures is None or replay is None:
        raise SystemExit(f"the timedemo printed no figures (exit {process.returncode}):\n{text}")
    return {"frames": int(figures.group(1)), "seconds": float(figures.group(2)), "fps": float(figures.group(3)),
            "low": float(figures.group(4)), "p99": float(figures.group(5)),
            "matched": replay.group(3).startswith("every digest matched"), "exit": process.returncode}


def command_timedemo(args) -> int:
    """The committed recording played as fast as the program goes, in both set-ups, several
    rounds: the same frames every round, so the rounds differ only by the machine. Prints each
    round's figures and the rounds' spread of the mean frame rate."""
    if not BENCH_RECORDING.is_file():
        raise SystemExit(f"{BENCH_RECORDING} is missing (bench/recordings/make_bench_recording.py makes it)")
    display = e2e.VirtualDisplay()
    env = bench_environment(display)
    failures, spreads = [], {}
    log(f"load average before: {load_average()}")
    try:
        for setup, display_keys in FPS_SETUPS:
            folder = make_run_folder(args.bin_dir, args.bench_dir, display_keys, {"Debug": 0})
            shutil.copy2(BENCH_RECORDING, folder / BENCH_RECORDING.name)
            try:
                warm = run_timedemo(folder, env, BENCH_RECORDING.name)
                log(f"{setup}: warm-up  {warm['fps']:8.1f} fps mean (not counted)")
                rounds = []
                for round_number in range(1, args.rounds + 1):
                    result = run_timedemo(folder, env, BENCH_RECORDING.name)
                    rounds.append(result)
                    log(f"{setup}: round {round_number} {result['frames']} frames in {result['seconds']:.3f} s, "
                        f"{result['fps']:.1f} fps mean, 1% low {result['low']:.1f} fps, 99th percentile "
                        f"{result['p99']:.3f} ms, digests {'matched' if result['matched'] else 'DIFFER'}, "
                        f"exit {result['exit']}")
                    if not result["matched"] or result["exit"] != 0:
                        failures.append((setup, round_number))
            finally:
                shutil.rmtree(folder, ignore_errors=True)
            fps = [r["fps"] for r in rounds]
            mean = statistics.fmean(fps)
            spreads[setup] = ((max(fps) - min(fps)) / mean, statistics.pstdev(fps) / mean)
            log(f"{setup}: mean {mean:.1f} fps over {len(fps)} rounds, spread (max - min) / mean "
                f"{spreads[setup][0]:.1%}, standard deviation / mean {spreads[setup][1]:.1%}")
    finally:
        display.stop()
    log(f"load average after: {load_average()}")
    log("")
    for setup, (spread, deviation) in spreads.items():
        log(f"{setup:24s} spread {spread:.1%}, standard deviation {deviation:.1%} of the mean")
    if failures:
        log(f"rounds whose digests differed or that did not end with exit code 0: {failures}")
    return 1 if failures else 0


def command_low_latency(args) -> int:
    """Vantorel with LowLatency=1 (each frame waits for the previous frame's GPU work before it
    reads input) against LowLatency=0 (today's loop), in both set-ups, in alternating rounds on
    one display, both counted by Wine's present counter."""
    display = e2e.VirtualDisplay()
    env = bench_environment(display)
    log(f"load average before: {load_average()}")
    report = []
    try:
        for setup_name, setup in FPS_SETUPS:
            results = measure_configurations(args, env, setup_name, {
                "LowLatency=0": {**setup, "LowLatency": 0}, "LowLatency=1": {**setup, "LowLatency": 1}})
            means, ratio, per_round = compare_configurations(results, "LowLatency=1", "LowLatency=0")
            report.append((setup_name, means, ratio, per_round))
    finally:
        display.stop()
    log(f"load average after: {load_average()}")
    log("")
    log("frames per second by Wine's present counter, LowLatency=1 against LowLatency=0:")
    for setup_name, means, ratio, per_round in report:
        log(f"{setup_name:24s} LowLatency=1 {means['LowLatency=1']:.1f} fps, LowLatency=0 "
            f"{means['LowLatency=0']:.1f} fps, ratio {ratio:.3f} (per round: "
            + " ".join(f"{r:.3f}" for r in per_round) + ")  "
            + f"{'met' if ratio >= LOW_LATENCY_FPS_TARGET else 'NOT met'} (target {LOW_LATENCY_FPS_TARGET})")
    return 0 if all(ratio >= LOW_LATENCY_FPS_TARGET for _, _, ratio, _ in report) else 1


def command_variants(args) -> int:
    """What each group of the frame's work costs: the program's own frame with one group left out
    at a time, against the same frame with nothing left out, in rotating order on one display,
    counted by Wine's present counter; with the bare clear-and-present loop beside them."""
    display = e2e.VirtualDisplay()
    env = bench_environment(display)
    names = ["bare"] + VARIANTS
    log(f"load average before: {load_average()}")
    report = []
    try:
        for setup, display_keys in FPS_SETUPS:
            folder = make_run_folder(args.bin_dir, args.bench_dir, display_keys, {"Debug": 0})
            results = {name: [] for name in names}
            try:
                for round_number in range(args.rounds):
                    # Rotate the order so that no variant always runs at the same point of a round.
                    order = names[round_number % len(names):] + names[:round_number % len(names)]
                    for name in order:
                        if name == "bare":
                            result = measure_present_rate(folder, env, "bare_present", args.warmup, args.seconds)
                        else:
                            result = measure_present_rate(folder, env, "vantorel", args.warmup, args.seconds,
                                                          leave_out=name)
                        results[name].append(result["fps"])
                        log(f"{setup}: round {round_number + 1} {name:9s} {result['fps']:8.1f} fps "
                            f"(exit {result['exit']})")
            finally:
                shutil.rmtree(folder, ignore_errors=True)
            means = {name: statistics.fmean(values) for name, values in results.items()}
            full_ms = 1000 / means["full"]
            bare_ms = 1000 / means["bare"]
            report.append(f"{setup}: bare {means['bare']:.1f} fps ({bare_ms:.3f} ms), full frame "
                          f"{means['full']:.1f} fps ({full_ms:.3f} ms), gap {full_ms - bare_ms:.3f} ms")
            for name in VARIANTS[1:]:
                ms = 1000 / means[name]
                report.append(f"  without {name:9s} {means[name]:8.1f} fps ({ms:.3f} ms): "
                              f"{full_ms - ms:+.3f} ms per frame")
    finally:
        display.stop()
    log(f"load average after: {load_average()}")
    log("")
    for line in report:
        log(line)
    return 0


# ----------------------------------------------------------------------------------------------
# Seen from outside: the first picture after launch, and a key press until its colour shows


# Both programs in the same window: borderless 1600 x 900 at the screen's corner, VSync off, so
# that window pixels are screen pixels and the keyboard diagram is on screen.
OUTSIDE_DISPLAY = {"VSync": 0, "WindowWidth": 1600, "WindowHeight": 900, "Borderless": 1,
                   "WindowX": 0, "WindowY": 0}
OUTSIDE_PROGRAMS = {"vantorel": "Vantorel.exe", "bare": "VantorelBareKeys.exe"}
# The start-up benchmark's programs: Vantorel, the drawing reference and the bare program.
STARTUP_PROGRAMS = {"vantorel": "Vantorel.exe", "drawing": "VantorelDrawReference.exe",
                    "bare": "VantorelBareKeys.exe"}
# A pixel that both programs' first frame fills with the clear colour (0, 0.2, 0.4): the top-left
# corner of the scene holds nothing else.
FIRST_PICTURE_PIXEL = (20, 20)
CLEAR_COLOUR = (0, 51, 102)


def load_average() -> str:
    try:
        return " ".join(Path("/proc/loadavg").read_text().split()[:3])
    except OSError:
        return "unknown"


def key_pixel() -> tuple[int, int]:
    """The centre of the E key on the keyboard diagram (E is watched, and pressing it moves
    nothing in the scene), from the panel tables of the end-to-end tests."""
    import test_panels  # noqa: E402  (tests/e2e is on the path)
    return test_panels.screen_to_pixel(1600, 900, *test_panels.POINTS["key 36"][0])


def start_outside(folder: Path, env: dict, name: str, extra: list | tuple = ()) -> subprocess.Popen:
    arguments = [*([] if name == "vantorel" else ["--seconds", "3600"]), *extra]
    return subprocess.Popen(["wine", OUTSIDE_PROGRAMS[name], *arguments], cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)


def end_outside(env: dict, process: subprocess.Popen) -> int | None:
    code = quit_program(env, _Running(process))
    e2e.end_process(process)
    e2e.stop_wineserver(env)
    return code


def percentile(values: list[float], p: float) -> float:
    """Nearest rank: of n sorted values, the one at rank ceil(p/100 n)."""
    ordered = sorted(values)
    rank = max(1, -(-len(ordered) * p // 100))
    return ordered[int(rank) - 1]


# The contenders of the latency measurement, each a program with its configuration's display keys,
# its own arguments and environment: the bare loop left to queue; the bare loop held at a plain gate
# of its own (the previous frame's GPU work done; the flip-model swap chain's waitable object, where
# the Direct3D 11 has one); Vantorel with LowLatency=0 (the queued loop); Vantorel as shipped.
LATENCY_CONTENDERS = {
    "bare": ("bare", {"LowLatency": 0}, [], {}),
    "bare-event": ("bare", {"LowLatency": 0}, ["--gate", "event"], {}),
    "bare-chain": ("bare", {"LowLatency": 1}, ["--gate", "chain"], {}),
    "queued": ("vantorel", {"LowLatency": 0}, [], {}),
    "vantorel": ("vantorel", {}, [], {}),
}
# Wine's own DXGI has no waitable object (IDXGISwapChain2 is refused), so its bare loop has no chain gate.
DEFAULT_CONTENDERS = {"wine": ["bare", "bare-event", "queued", "vantorel"],
                      "dxvk": ["bare", "bare-event", "bare-chain", "queued", "vantorel"]}
# Vantorel as shipped: on Wine's own Direct3D at most this share of the queued bare loop's median;
# on DXVK, where no gate brings the bare loop much below its queued time, at most this many times
# the best gated bare loop's.
LATENCY_TARGETS = {"wine": ("bare", 0.6), "dxvk": ("best gated bare loop", 1.1)}


def command_latency(args) -> int:
    display = e2e.VirtualDisplay()
    env = bench_environment(display)
    # main() has refused unknown contenders.
    names = args.contenders.split(",") if args.contenders else DEFAULT_CONTENDERS[D3D]
    folders = {}
    for name in names:
        program, keys, _, _ = LATENCY_CONTENDERS[name]
        folders[name] = make_run_folder(args.bin_dir, args.bench_dir, {**OUTSIDE_DISPLAY, **keys}, {"Debug": 0})
        shutil.copy2(args.bench_dir / OUTSIDE_PROGRAMS["bare"], folders[name] / OUTSIDE_PROGRAMS["bare"])
    x, y = key_pixel()
    latencies = {name: [] for name in names}
    log(f"load average before: {load_average()}")
    try:
        for round_number in range(1, args.rounds + 1):
            # Rotate the order so that no contender always runs at the same point of a round.
            shift = (round_number - 1) % len(names)
            for name in names[shift:] + names[:shift]:
                program, _, arguments, extra_env = LATENCY_CONTENDERS[name]
                # The pointer rests in the window before the program starts (the keyboard focus
                # follows it; moving it later would turn Vantorel's camera).
                e2e.xdotool(env, "mousemove", "800", "450")
                process = start_outside(folders[name], {**env, **extra_env}, program, arguments)
                try:
                    subprocess.run([str(args.probe), "wait", *map(str, FIRST_PICTURE_PIXEL),
                                    *map(str, CLEAR_COLOUR), "120"], env=env, check=False)
                    # Let the start-up's own work settle before timing.
                    time.sleep(2)
                    result = subprocess.run([str(args.probe), "press", str(x), str(y), "e",
                                             str(args.presses), str(args.seed + round_number)],
                                            env=env, capture_output=True, text=True, timeout=600)
                    values = [float(m.group(1)) for m in re.finditer(r"press \d+ (\d+\.\d+) ms", result.stdout)]
                    timeouts = result.stdout.count("timeout")
                    latencies[name] += values
                    log(f"round {round_number} {name:11s}: {len(values)} presses, median "
                        f"{statistics.median(values) if values else float('nan'):.2f} ms"
                        + (f", {timeouts} without a change" if timeouts else ""))
                finally:
                    end_outside(env, process)
    finally:
        display.stop()
        for folder in folders.values():
            shutil.rmtree(folder, ignore_errors=True)
    log(f"load average after: {load_average()}")
    log("")
    log("key press (XTest) until the key's pixel changes in the X server's framebuffer, "
        "1600 x 900 borderless, VSync off:")
    for name, values in latencies.items():
        if not values:
            raise SystemExit(f"no latency measured for {name}")
        log(f"{name:11s}: median {statistics.median(values):7.2f} ms, 90th percentile "
            f"{percentile(values, 90):7.2f} ms, min {min(values):6.2f}, max {max(values):7.2f} "
            f"over {len(values)} presses")
    return report_latency_ratios({name: statistics.median(values) for name, values in latencies.items()})


def latency_reference_contenders() -> list[str]:
    """The contenders Vantorel's latency target compares with on this Direct3D 11: the queued bare
    loop, or every gated bare loop it has (the best of them is the reference)."""
    reference_name, _ = LATENCY_TARGETS[D3D]
    if reference_name == "bare":
        return ["bare"]
    return [name for name in DEFAULT_CONTENDERS[D3D] if name.startswith("bare-")]


def report_latency_ratios(medians: dict) -> int:
    """Prints each contender's median against the queued bare loop's and, for Vantorel as shipped,
    against its target: 0 when the target is met or Vantorel was not measured, 1 when it is missed
    or cannot be judged because a contender it is held to was not measured (a best gated loop of
    fewer loops than the Direct3D 11 has is not the best)."""
    log("")
    for name, median in medians.items():
        if name != "bare" and "bare" in medians:
            log(f"{name:11s} against the queued bare loop: {median / medians['bare']:.3f}")
    if "vantorel" not in medians:
        return 0
    reference_name, target = LATENCY_TARGETS[D3D]
    needed = latency_reference_contenders()
    missing = [name for name in needed if name not in medians]
    if missing:
        log(f"vantorel against the {reference_name}: NOT judged, {', '.join(missing)} not measured "
            f"(target: median at most {target} times)")
        return 1
    ratio = medians["vantorel"] / min(medians[name] for name in needed)
    met = ratio <= target
    log(f"vantorel against the {reference_name}: {ratio:.3f}  {'met' if met else 'NOT met'} "
        f"(target: median at most {target} times)")
    return 0 if met else 1


def thread_cpu_seconds(pid: int) -> float:
    """Processor time of a process's main thread (its task with the process's own id): the loop's
    own thread, without Wine's and the driver's threads of the same process."""
    fields = Path(f"/proc/{pid}/task/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def command_cap_pauses(args) -> int:
    """The cap's loop after pauses: Vantorel with MaxFrameRate=60 at 1600 x 900 borderless, its
    process stopped six times for 50 ms (SIGSTOP, SIGCONT: a busy machine or a debugger), and the
    share of a core its main thread used before and after the pauses; the frame log gives the
    capped frames' spread. Exits 1 when the thread uses a quarter of a core or more after them."""
    display = e2e.VirtualDisplay()
    env = bench_environment(display)
    folder = make_run_folder(args.bin_dir, args.bench_dir, {**OUTSIDE_DISPLAY, "MaxFrameRate": 60}, {"Debug": 0})
    log(f"load average before: {load_average()}")
    try:
        e2e.xdotool(env, "mousemove", "800", "450")
        program = e2e.ProgramRun(folder, display.name, args=["--frame-log", "frames.csv", "--seconds", "16"],
                                 one_core=False)
        try:
            pid = e2e.wait_until(program.windows_process_id, 30, "Vantorel's process")
            time.sleep(3)

            def share(seconds: float) -> float:
                before, start = thread_cpu_seconds(pid), time.monotonic()
                time.sleep(seconds)
                return (thread_cpu_seconds(pid) - before) / (time.monotonic() - start)

            before = share(3)
            for _ in range(6):
                os.kill(pid, signal.SIGSTOP)
                time.sleep(0.05)
                os.kill(pid, signal.SIGCONT)
                time.sleep(0.25)
            after = share(5)
            program.wait_for_exit(60)
        finally:
            program.stop()
        with (folder / "frames.csv").open(newline="") as file:
            frames = sorted(float(row["frame_ms"]) for row in csv.DictReader(file)
                            if float(row["time_s"]) > 2 and not row["waited_ms"])
    finally:
        e2e.stop_wineserver(env)
        display.stop()
        shutil.rmtree(folder, ignore_errors=True)
    log(f"load average after: {load_average()}")
    log(f"main thread, share of a core: {before:.3f} before the pauses, {after:.3f} after them "
        f"(target: under {CAP_PAUSES_TARGET})")
    log(f"capped frames after the start: median {statistics.median(frames):.3f} ms, 1st percentile "
        f"{percentile(frames, 1):.3f} ms, 99th percentile {percentile(frames, 99):.3f} ms, spread "
        f"{percentile(frames, 99) - percentile(frames, 1):.3f} ms over {len(frames)} frames")
    return 0 if after < CAP_PAUSES_TARGET else 1


# The whole first picture of each program, as pixels (x, y, colour) that all show their colours at
# once in it, the clear colour first. Vantorel's: the clear colour, the keyboard diagram's space bar
# (white at rest), the mouse diagram's body (grey) and the player box's front face (white), from the
# panel tables and the scene's projection of the end-to-end tests at 1600 x 900. The clear colour
# alone can show long before the rest: the window's background is painted in it before any frame.
def whole_picture_pixels() -> dict:
    import test_panels  # noqa: E402  (tests/e2e is on the path)
    import test_scene  # noqa: E402
    width, height = OUTSIDE_DISPLAY["WindowWidth"], OUTSIDE_DISPLAY["WindowHeight"]
    player = test_scene.project((0, 0.3, test_scene.PLAYER_Z - 0.15), width, height)
    vantorel = [(*FIRST_PICTURE_PIXEL, CLEAR_COLOUR)]
    for name in ("key 78", "mouse body"):
        point, colour = test_panels.POINTS[name]
        vantorel.append((*test_panels.screen_to_pixel(width, height, *point), colour))
    vantorel.append((int(player[0]), int(player[1]), test_scene.WHITE))
    # The drawing reference draws a small square on each of Vantorel's pixels, in its colour.
    return {"vantorel": vantorel, "drawing": vantorel, "bare": [(*FIRST_PICTURE_PIXEL, CLEAR_COLOUR)]}


STARTUP_LINE = re.compile(r"^Start-up: .*$", re.M)
STARTUP_SHARE = re.compile(r"([a-z]+(?: frame)?) (\d+)")


def mesa_shader_cache(folder: Path) -> Path:
    """Mesa's compiled-shader cache for the run (llvmpipe and lavapipe keep compiled shaders on
    disk), in a folder of the run's own rather than the user's."""
    return folder / "mesa-shader-cache"


def clear_startup_caches(folder: Path) -> None:
    """Mesa's cache, and DXVK's pipeline state caches, which it writes beside each program."""
    shutil.rmtree(mesa_shader_cache(folder), ignore_errors=True)
    for path in folder.glob("*.dxvk-cache"):
        path.unlink()


def command_startup(args) -> int:
    display = e2e.VirtualDisplay()
    env = bench_environment(display)
    folder = make_run_folder(args.bin_dir, args.bench_dir, OUTSIDE_DISPLAY, {"Debug": 0})
    for name in ("drawing", "bare"):
        shutil.copy2(args.bench_dir / STARTUP_PROGRAMS[name], folder / STARTUP_PROGRAMS[name])
    env["MESA_SHADER_CACHE_DIR"] = str(mesa_shader_cache(folder))
    pixels = whole_picture_pixels()
    modes = [mode for mode in ("cold", "warm") if args.mode in (mode, "both")]
    names = list(STARTUP_PROGRAMS)
    times = {(mode, name): [] for mode in modes for name in names}
    clear_times = {mode: [] for mode in modes}  # Vantorel's clear colour alone
    breakdowns = {mode: [] for mode in modes}
    server = None
    log(f"load average before: {load_average()}")
    try:
        for mode in modes:
            if mode == "warm":
                # A persistent server, as on a system that is already up: later runs do not pay
                # for starting Wine's own services.
                server = subprocess.Popen(["wineserver", "-p", "-f"], env=env, stdin=subprocess.DEVNULL,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                          start_new_session=True)
                time.sleep(1)
                # One untimed run of each brings up the prefix's services under the server, and
                # fills the shader caches.
                for name in names:
                    first_picture(args.probe, folder, env, name, pixels[name], stop_server=False)
            for run in range(args.runs):
                # Each program takes each place in the order as often as the others.
                order = names[run % len(names):] + names[:run % len(names)]
                for name in order:
                    # Cold: no Wine server and no compiled shader kept from an earlier run.
                    if mode == "cold":
                        clear_startup_caches(folder)
                    shown = first_picture(args.probe, folder, env, name, pixels[name],
                                          stop_server=(mode == "cold"))
                    times[(mode, name)].append(shown["whole"])
                    text = f"{mode} run {run + 1} {name:8s}: whole first picture after {shown['whole']:.3f} s"
                    if name == "vantorel":
                        clear_times[mode].append(shown["pixels"][0])
                        text += f" (clear colour after {shown['pixels'][0]:.3f} s)"
                        if shown["breakdown"]:
                            breakdowns[mode].append(shown["breakdown"])
                            text += f"\n    {shown['breakdown']}"
                    log(text)
    finally:
        if server is not None:
            e2e.stop_wineserver(env)
            e2e.end_process(server)
        display.stop()
        shutil.rmtree(folder, ignore_errors=True)
    log(f"load average after: {load_average()}")
    log("")
    log("process start (wine PROGRAM.exe) until its whole first picture is in the X server's framebuffer "
        "(every sampled pixel in its colour at once):")
    met = True
    for mode in modes:
        medians = {name: statistics.median(times[(mode, name)]) for name in names}
        for name in names:
            values = times[(mode, name)]
            log(f"{mode} {name:8s}: median {medians[name]:.3f} s, min {min(values):.3f} s, "
                f"max {max(values):.3f} s over {len(values)} runs")
        clear = statistics.median(clear_times[mode])
        log(f"{mode} vantorel's clear colour alone: median {clear:.3f} s ({clear / medians['bare']:.3f} x bare)")
        if breakdowns[mode]:
            log(f"{mode} vantorel's start-up breakdown, median of each share over {len(breakdowns[mode])} runs: "
                f"{median_breakdown(breakdowns[mode])}")
        for reference in ("drawing", "bare"):
            ratio = medians["vantorel"] / medians[reference]
            # The target is the warm start against the drawing reference; the rest is reported.
            judged = mode == "warm" and reference == "drawing"
            if judged:
                met = met and ratio <= STARTUP_TARGET
            verdict = ("met" if ratio <= STARTUP_TARGET else "NOT met") if judged else "reported"
            target = f" (target {STARTUP_TARGET}, warm)" if reference == "drawing" else ""
            log(f"{mode}: against the {reference} reference, ratio of medians {ratio:.3f}  {verdict}{target}")
            # The machine's own speed drifts within a measurement; each run's programs ran back to
            # back, so their own ratios show how far the verdict can move with it.
            paired = sorted(v / b for v, b in zip(times[(mode, "vantorel")], times[(mode, reference)]))
            log(f"{mode}: against the {reference} reference, each run's own ratio: median "
                f"{statistics.median(paired):.3f}, {paired[0]:.3f} to {paired[-1]:.3f}")
    return 0 if met else 1


def median_breakdown(lines: list[str]) -> str:
    """The median of every share of the start-up breakdown lines, in their order."""
    shares: dict[str, list[int]] = {}
    for line in lines:
        total = re.search(r"(\d+) ms to the first frame", line)
        if total:
            shares.setdefault("total", []).append(int(total.group(1)))
        for name, value in STARTUP_SHARE.findall(line.split(": ", 2)[-1]):
            shares.setdefault(name, []).append(int(value))
    return ", ".join(f"{name} {statistics.median(values):.0f}" for name, values in shares.items())


def first_picture(probe: Path, folder: Path, env: dict, name: str, pixels: list, stop_server: bool) -> dict:
    """Seconds from spawning `wine PROGRAM.exe` to its whole first picture on the screen, timed by
    the probe, which starts the program itself and reads the pixels of the framebuffer every
    0.1 ms: {"whole": seconds, "pixels": [seconds until each pixel first showed its colour],
    "breakdown": Vantorel's start-up line from its frame log's summary, or ""}."""
    e2e.xdotool(env, "mousemove", "800", "450")
    log_path = folder / "startup-frames.csv"
    summary_path = Path(f"{log_path}.summary.txt")
    for path in (log_path, summary_path):
        path.unlink(missing_ok=True)
    # Vantorel writes its start-up breakdown with the frame log's summary when it ends; the
    # drawing reference is told which squares to draw.
    watched = [f"{x},{y},{r},{g},{b}" for x, y, (r, g, b) in pixels]
    arguments = ["--frame-log", log_path.name] if name == "vantorel" else ["--seconds", "3600"]
    if name == "drawing":
        arguments += [part for square in watched for part in ("--square", square)]
    result = subprocess.run([str(probe), "launch-all", "120", *watched, "--", "wine", STARTUP_PROGRAMS[name],
                             *arguments], cwd=folder, env=env, capture_output=True, text=True, timeout=180)
    match = re.search(r"first_picture (\d+\.\d+) s pid=(\d+)", result.stdout)
    pid = re.search(r"pid=(\d+)", result.stdout)
    try:
        if not match:
            raise SystemExit(f"{name} showed no whole first picture: {result.stdout} {result.stderr}")
        seen = [float(m.group(1)) for m in re.finditer(r"pixel \d+ (\d+\.\d+) s", result.stdout)]
        shown = {"whole": float(match.group(1)), "pixels": seen, "breakdown": ""}
    finally:
        if pid:
            quit_by_escape(env, int(pid.group(1)))
        if stop_server:
            e2e.stop_wineserver(env)
    if summary_path.is_file():
        line = STARTUP_LINE.search(summary_path.read_text(encoding="ascii", errors="replace"))
        shown["breakdown"] = line.group(0) if line else ""
    return shown


def quit_by_escape(env: dict, pid: int, timeout: float = 15) -> None:
    """Escape to a program the probe started (not this script's child), then its process group
    ended for good measure."""
    window_id = e2e.first_window(env, "^Vantorel$")
    if window_id:
        e2e.xdotool(env, "key", "--window", window_id, "Escape")
        e2e.xdotool(env, "key", "Escape")
    deadline = time.monotonic() + timeout
    while Path(f"/proc/{pid}").exists() and time.monotonic() < deadline:
        time.sleep(0.05)
    try:
        os.killpg(pid, 9)
    except OSError:
        pass


# ----------------------------------------------------------------------------------------------
# Soak


def read_process_stats(folder: Path, env: dict) -> dict:
    result = subprocess.run(["wine", PROCESS_STATS, "Vantorel.exe"], cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    text = result.stdout.decode(errors="replace")
    match = re.search(r"pid=(\d+) name=\S+ working_set=(\d+) peak_working_set=(\d+) handles=(\d+)", text)
    if result.returncode != 0 or not match:
        raise SystemExit(f"process_stats failed ({result.returncode}): {text} "
                         f"{result.stderr.decode(errors='replace')[-500:]}")
    return {"pid": int(match.group(1)), "working_set": int(match.group(2)),
            "peak": int(match.group(3)), "handles": int(match.group(4))}


class InputScript:
    """One step of scripted play per call: keys, buttons, wheel and motion through xdotool, every
    press released again in the same step, so that a pause leaves nothing held."""

    STEPS = [
        ("keydown", "w"), ("mousemove_relative", "--", "40", "0"), ("keydown", "shift"),
        ("mousedown", "1"), ("click", "4"), ("mouseup", "1"), ("keyup", "shift"), ("keyup", "w"),
        ("keydown", "a"), ("mousemove_relative", "--", "0", "-30"), ("mousedown", "3"),
        ("click", "5"), ("mouseup", "3"), ("keyup", "a"), ("key", "space"), ("key", "e"),
        ("keydown", "s"), ("mousedown", "2"), ("mousemove_relative", "--", "-40", "30"),
        ("mouseup", "2"), ("keyup", "s"), ("keydown", "d"), ("click", "4"), ("click", "5"),
        ("keyup", "d"),
    ]

    def __init__(self, env: dict):
        self.env = env
        self.steps = 0

    def play_cycle(self) -> None:
        for step in self.STEPS:
            e2e.run_tool(self.env, "xdotool", *step, check=False)
            time.sleep(0.04)
        self.steps += len(self.STEPS)


def soak_failures(baseline: dict, last: dict, memory_limit: int, handle_limit: int) -> list[str]:
    """What the soak's last reading says against its baseline: a working set that moved by more
    than memory_limit bytes, or a handle count by more than handle_limit, either way."""
    failures = []
    growth = last["working_set"] - baseline["working_set"]
    handle_growth = last["handles"] - baseline["handles"]
    if abs(growth) > memory_limit:
        failures.append(f"working set changed by {growth} bytes")
    if abs(handle_growth) > handle_limit:
        failures.append(f"handle count changed by {handle_growth}")
    return failures


def command_soak(args) -> int:
    display = e2e.VirtualDisplay()
    env = bench_environment(display)
    game = {"Debug": 1 if args.debug else 0}
    folder = make_run_folder(args.bin_dir, args.bench_dir, {"VSync": 0}, game)
    program = None
    failures = []
    try:
        program = e2e.ProgramRun(folder, display.name)
        window_id = e2e.wait_until(lambda: e2e.first_window(env, "^Vantorel$"), 120, "the main window")
        window = e2e.window_geometry(env, window_id)
        e2e.xdotool(env, "mousemove", str(window.center[0]), str(window.center[1]))
        started = time.monotonic()
        log(f"soak: {args.seconds:.0f} s of scripted input, baseline at {args.baseline:.0f} s")
        script = InputScript(env)
        samples = []
        next_sample = args.baseline
        baseline = None
        while True:
            elapsed = time.monotonic() - started
            if not program.is_running():
                failures.append(f"the program ended by itself after {elapsed:.0f} s (code {program.exit_code})")
                break
            if elapsed >= next_sample or elapsed >= args.seconds:
                time.sleep(0.5)  # the last step's messages are handled before the reading
                stats = read_process_stats(folder, env)
                stats["at"] = elapsed
                samples.append(stats)
                log(f"  {elapsed:6.0f} s: working set {stats['working_set'] / 1e6:8.3f} MB, "
                    f"handles {stats['handles']}, peak {stats['peak'] / 1e6:.3f} MB")
                if baseline is None:
                    baseline = stats
                if elapsed >= args.seconds:
                    break
                next_sample = min(args.seconds, next_sample + args.sample_every)
                continue
            script.play_cycle()
        if baseline is not None and samples and not failures:
            last = samples[-1]
            growth = last["working_set"] - baseline["working_set"]
            handle_growth = last["handles"] - baseline["handles"]
            log(f"working set change since {baseline['at']:.0f} s: {growth / 1e6:+.3f} MB "
                f"(limit {args.memory_limit / 1e6:.1f} MB); handles: {handle_growth:+d} (limit {args.handle_limit})")
            if len(samples) >= 3:
                before = samples[-2]
                log(f"working set change over the last {last['at'] - before['at']:.0f} s: "
                    f"{(last['working_set'] - before['working_set']) / 1e6:+.3f} MB (a leak keeps growing here)")
            failures += soak_failures(baseline, last, args.memory_limit, args.handle_limit)
            log(f"input steps sent: {script.steps}")
        if program.is_running():
            code = quit_program(env, program)
            log(f"exit code after Escape: {code}")
            if code != 0:
                failures.append(f"exit code after Escape was {code}, expected 0")
    finally:
        finish(env, program)
        display.stop()
        shutil.rmtree(folder, ignore_errors=True)
    if failures:
        log("SOAK FAILED: " + "; ".join(failures))
        return 1
    log("SOAK PASSED")
    return 0


# ----------------------------------------------------------------------------------------------


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin-dir", type=Path, required=True)
    parser.add_argument("--bench-dir", type=Path, required=True)
    parser.add_argument("--d3d", choices=sorted(D3D_NAMES), default="wine")
    sub = parser.add_subparsers(dest="command", required=True)
    fps = sub.add_parser("fps")
    fps.add_argument("--rounds", type=int, default=3)
    fps.add_argument("--seconds", type=float, default=10)
    fps.add_argument("--warmup", type=float, default=2)
    timedemo = sub.add_parser("timedemo")
    timedemo.add_argument("--rounds", type=int, default=5)
    record_cost = sub.add_parser("recordcost")
    record_cost.add_argument("--rounds", type=int, default=4)
    record_cost.add_argument("--seconds", type=float, default=10)
    record_cost.add_argument("--warmup", type=float, default=2)
    low_latency = sub.add_parser("lowlatency")
    low_latency.add_argument("--rounds", type=int, default=4)
    low_latency.add_argument("--seconds", type=float, default=10)
    low_latency.add_argument("--warmup", type=float, default=2)
    graph = sub.add_parser("graph")
    graph.add_argument("--rounds", type=int, default=4)
    graph.add_argument("--seconds", type=float, default=10)
    graph.add_argument("--warmup", type=float, default=2)
    variants = sub.add_parser("variants")
    variants.add_argument("--rounds", type=int, default=2)
    variants.add_argument("--seconds", type=float, default=8)
    variants.add_argument("--warmup", type=float, default=2)
    startup = sub.add_parser("startup")
    startup.add_argument("--runs", type=int, default=5)
    startup.add_argument("--probe", type=Path, required=True)
    startup.add_argument("--mode", choices=["cold", "warm", "both"], default="both")
    sub.add_parser("cappauses")
    latency = sub.add_parser("latency")
    latency.add_argument("--rounds", type=int, default=4)
    latency.add_argument("--presses", type=int, default=10)
    latency.add_argument("--seed", type=int, default=1)
    latency.add_argument("--probe", type=Path, required=True)
    latency.add_argument("--contenders", default="",
                         help=f"comma-separated, from {', '.join(LATENCY_CONTENDERS)} (default: by Direct3D)")
    soak = sub.add_parser("soak")
    soak.add_argument("--seconds", type=float, default=600)
    soak.add_argument("--baseline", type=float, default=60)
    soak.add_argument("--sample-every", type=float, default=60)
    soak.add_argument("--memory-limit", type=int, default=2_000_000)
    soak.add_argument("--handle-limit", type=int, default=10)
    soak.add_argument("--debug", type=int, default=1)
    args = parser.parse_args()
    args.bin_dir, args.bench_dir = args.bin_dir.resolve(), args.bench_dir.resolve()
    if args.command == "latency" and args.contenders:
        unknown = [name for name in args.contenders.split(",") if name not in LATENCY_CONTENDERS]
        if unknown:
            parser.error(f"unknown contenders {unknown}: choose from {list(LATENCY_CONTENDERS)}")
    global D3D
    D3D = args.d3d
    # A dry run (BENCH_DRY_RUN=1, which bench_env.sh also reads: nothing built, no prefix) prints
    # the measurement the command line chose, and measures nothing: the scripts' options are
    # checked through to this parser in seconds (scripts/bench_scripts_test.py).
    if os.environ.get("BENCH_DRY_RUN") == "1":
        print("dry run: " + json.dumps({name: str(value) if isinstance(value, Path) else value
                                        for name, value in sorted(vars(args).items())}), flush=True)
        return 0
    return {"fps": command_fps, "graph": command_graph, "lowlatency": command_low_latency,
            "variants": command_variants, "startup": command_startup,
            "timedemo": command_timedemo, "recordcost": command_record_cost,
            "latency": command_latency, "soak": command_soak, "cappauses": command_cap_pauses}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
