#!/usr/bin/env python3
"""Checks of the scripts the test command never runs in full: the benchmarks (scripts/bench-*.sh,
scripts/startup-time.sh, scripts/soak.sh, through bench/reference/wine_bench.py and
bench/reference/d3d_option.sh), the frame benchmark's report (scripts/bench-frame.sh through
bench/frame_report.py), and the frame-log recording and its plot (scripts/record-frame-log.sh,
scripts/plot-frames.py). Their option parsing and arithmetic run here on small fixtures, in
seconds; what needs Wine and a display (the measurements themselves) does not.

    scripts/bench_scripts_test.py    (ctest --preset native -R bench_scripts)

VANTOREL_FRAME_BENCH names the native build's vantorel_frame_bench, for a short run of it whose
JSON output goes through the report; without it that case is skipped.
"""

import csv
import importlib.util
import io
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from contextlib import redirect_stdout
from pathlib import Path
from unittest import mock

ROOT = Path(__file__).resolve().parents[1]
SYSTEM_PYTHON = "/usr/bin/python3"


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, ROOT / path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


wine_bench = load("wine_bench", "bench/reference/wine_bench.py")
plot_frames = load("plot_frames", "scripts/plot-frames.py")
frame_report = load("frame_report", "bench/frame_report.py")



def program_frame_log_header():
    """The header the program writes (FrameLogHeader, the frame log row's header), read from its
    source wherever that keeps it, so that the samples here follow the program's columns."""
    for folder in sorted(ROOT.iterdir()):
        if not folder.is_dir() or folder.name.startswith(".") or folder.name in ("build", "third_party", "tests"):
            continue
        for path in sorted(folder.rglob("*.h")):
            match = re.search(r'FrameLogHeader\s*=\s*"([^"\\]+)\\n"', path.read_text(encoding="utf-8"))
            if match:
                return match.group(1)
    raise AssertionError("no FrameLogHeader in the program's source")


FRAME_LOG_HEADER = program_frame_log_header()
FRAME_LOG_COLUMNS = FRAME_LOG_HEADER.split(",")


def frame_log_row(columns=FRAME_LOG_COLUMNS, **values):
    """One row of a frame log with the given columns, from the named values; a column not named is
    empty, as the program writes a figure it does not have."""
    unknown = set(values) - set(columns)
    assert not unknown or unknown <= {"waited_ms", "paced_ms", "gpu_ms"}, unknown
    return ",".join(str(values.get(name, "")) for name in columns)


def write(folder, name, text):
    path = Path(folder) / name
    path.write_text(text, encoding="ascii")
    return path


class WineBenchArithmeticTest(unittest.TestCase):
    def test_percentile_is_nearest_rank(self):
        values = [5.0, 1.0, 4.0, 2.0, 3.0]
        cases = [(50, 3.0), (90, 5.0), (80, 4.0), (20, 1.0), (21, 2.0), (100, 5.0), (0, 1.0)]
        for p, expected in cases:
            self.assertEqual(wine_bench.percentile(values, p), expected, p)
        self.assertEqual(wine_bench.percentile([7.5], 90), 7.5)

    def test_timedemo_lines_are_read_as_the_program_writes_them(self):
        # The program's own text (recording/run_recording.cpp, DescribeTimedemo and
        # DescribeReplayOutcome; their native tests pin the same lines).
        output = ("Replay: 100 of 100 frames played; every digest matched.\n"
                  "Timedemo: 100 frames in 1.040 s, 96.2 FPS mean, 1% low 20.0 FPS, "
                  "99th percentile frame time 10.000 ms\n")
        figures = wine_bench.TIMEDEMO_LINE.search(output)
        self.assertEqual(figures.groups(), ("100", "1.040", "96.2", "20.0", "10.000"))
        self.assertEqual(wine_bench.REPLAY_LINE.search(output).group(3), "every digest matched.")

    def test_frame_log_rate_counts_the_frames_inside_the_window(self):
        with tempfile.TemporaryDirectory() as folder:
            rows = [FRAME_LOG_HEADER]
            # A hundred frames of 10 ms, then 20 ms each: the window from 1.01 s to 1.205 s holds
            # the ten frames that ended at 1.02 .. 1.20 s.
            for frame in range(1, 131):
                end_ms = 10 * frame if frame <= 100 else 1000 + 20 * (frame - 100)
                ms = 10.0 if frame <= 100 else 20.0
                rows.append(frame_log_row(frame=frame, time_s=f"{end_ms / 1000:.3f}", frame_ms=ms, present_ms=1.0,
                                          work_ms=2.0, inputs=0, paced_ms=0, gpu_ms=3.0))
            log = write(folder, "frames.csv", "\n".join(rows) + "\n")
            self.assertAlmostEqual(wine_bench.frame_log_rate(log, 1.01, 0.195), 50.0, places=6)
            # Both kinds of frame: 100 of 10 ms from 0.01 s (inclusive) and 10 of 20 ms.
            self.assertAlmostEqual(wine_bench.frame_log_rate(log, 0.01, 1.19), 110 / 1.2, places=6)
            # No frame in the window, a missing file or a log that is not one: no rate.
            self.assertIsNone(wine_bench.frame_log_rate(log, 100.0, 1.0))
            self.assertIsNone(wine_bench.frame_log_rate(Path(folder) / "missing.csv", 0, 1))
            self.assertIsNone(wine_bench.frame_log_rate(write(folder, "other.csv", "a,b\n1,2\n"), 0, 1))

    def test_compare_configurations_gives_means_and_the_ratio_of_each_round(self):
        results = {"on": [{"fps": 90.0}, {"fps": 110.0}], "off": [{"fps": 100.0}, {"fps": 100.0}]}
        means, ratio, per_round = wine_bench.compare_configurations(results, "on", "off")
        self.assertEqual(means, {"on": 100.0, "off": 100.0})
        self.assertEqual(ratio, 1.0)
        self.assertEqual(per_round, [0.9, 1.1])

    def test_soak_fails_only_beyond_its_limits_either_way(self):
        base = {"working_set": 50_000_000, "handles": 200}
        cases = [
            ({"working_set": 52_000_000, "handles": 210}, []),
            ({"working_set": 48_000_000, "handles": 190}, []),
            ({"working_set": 52_000_001, "handles": 200}, ["working set changed by 2000001 bytes"]),
            ({"working_set": 47_999_999, "handles": 200}, ["working set changed by -2000001 bytes"]),
            ({"working_set": 50_000_000, "handles": 211}, ["handle count changed by 11"]),
            ({"working_set": 60_000_000, "handles": 150},
             ["working set changed by 10000000 bytes", "handle count changed by -50"]),
        ]
        for last, expected in cases:
            self.assertEqual(wine_bench.soak_failures(base, last, 2_000_000, 10), expected, last)

    def test_present_counter_lines_of_both_direct3d_implementations(self):
        cases = [
            ("0024:trace:fps:wglSwapBuffers @ approx 231.47fps", "231.47"),
            ("trace:fps:wglSwapBuffers @ approx 95 fps", "95"),
            ("0130:trace:fps:X11DRV_vkQueuePresentKHR 0x7f2c10 @ approx 140.02fps, total 139.80fps", "140.02"),
        ]
        for line, value in cases:
            match = wine_bench.PRESENT_RATE_LINE.search(line)
            self.assertIsNotNone(match, line)
            self.assertEqual(match.group(1), value)
        self.assertIsNone(wine_bench.PRESENT_RATE_LINE.search("trace:fps:something else"))
        console = wine_bench.FRAME_RATE_LINE.search("FPS: 212.345678 FPS (240) 3")
        self.assertEqual(console.groups(), ("212.345678", "240", "3"))


class WineBenchOptionsTest(unittest.TestCase):
    """The command line the bench scripts give wine_bench.py, read by its own parser; the
    measurement is replaced by one that only keeps what it was given."""

    def parse(self, *argv):
        seen = []
        commands = ["command_fps", "command_graph", "command_low_latency", "command_variants", "command_startup",
                    "command_latency", "command_soak", "command_cap_pauses"]
        patches = [mock.patch.object(wine_bench, name, lambda args, name=name: seen.append((name, args)) or 0)
                   for name in commands]
        for patch in patches:
            patch.start()
        try:
            with mock.patch.object(sys, "argv", ["wine_bench.py", "--bin-dir", "bin", "--bench-dir", "bench", *argv]):
                status = wine_bench.main()
        finally:
            for patch in patches:
                patch.stop()
            wine_bench.D3D = "wine"
        self.assertEqual(status, 0)
        self.assertEqual(len(seen), 1)
        return seen[0]

    def test_each_script_s_command_line_reaches_its_measurement(self):
        name, args = self.parse("--d3d", "dxvk", "fps", "--rounds", "2", "--seconds", "10", "--warmup", "3")
        self.assertEqual(name, "command_fps")
        self.assertEqual((args.rounds, args.seconds, args.warmup, args.d3d), (2, 10.0, 3.0, "dxvk"))
        self.assertTrue(args.bin_dir.is_absolute())
        name, args = self.parse("latency", "--rounds", "4", "--presses", "10", "--probe", "probe")
        self.assertEqual(name, "command_latency")
        self.assertEqual((args.rounds, args.presses, args.seed, args.probe), (4, 10, 1, Path("probe")))
        name, args = self.parse("startup", "--runs", "5", "--probe", "probe")
        self.assertEqual((name, args.runs), ("command_startup", 5))
        name, args = self.parse("soak", "--seconds", "600", "--baseline", "60", "--sample-every", "60", "--debug", "1")
        self.assertEqual(name, "command_soak")
        self.assertEqual((args.seconds, args.baseline, args.sample_every, args.memory_limit, args.handle_limit),
                         (600.0, 60.0, 60.0, 2_000_000, 10))
        for command, function in [("graph", "command_graph"), ("lowlatency", "command_low_latency"),
                                  ("variants", "command_variants"), ("cappauses", "command_cap_pauses")]:
            self.assertEqual(self.parse(command)[0], function)
        for mode in ("cold", "warm", "both"):
            self.assertEqual(self.parse("startup", "--probe", "p", "--mode", mode)[1].mode, mode)
        self.assertEqual(self.parse("startup", "--probe", "p")[1].mode, "both")
        name, args = self.parse("latency", "--probe", "p", "--contenders", "bare-event,vantorel")
        self.assertEqual(args.contenders, "bare-event,vantorel")

    def test_an_unknown_direct3d_or_a_missing_probe_is_refused(self):
        for argv in (["--d3d", "vulkan", "fps"], ["startup"], ["latency", "--rounds", "x", "--probe", "p"],
                     ["startup", "--probe", "p", "--mode", "hot"],
                     ["latency", "--probe", "p", "--contenders", "bare,fastest"]):
            with mock.patch("sys.stderr", io.StringIO()), self.assertRaises(SystemExit) as raised:
                self.parse(*argv)
            self.assertEqual(raised.exception.code, 2, argv)


class LatencyVerdictTest(unittest.TestCase):
    """report_latency_ratios: Vantorel as shipped held to the contender its target names, and no
    verdict of "met" when that contender was not measured."""

    def verdict(self, d3d, medians):
        output = io.StringIO()
        with mock.patch.object(wine_bench, "D3D", d3d), redirect_stdout(output):
            status = wine_bench.report_latency_ratios(medians)
        return status, output.getvalue()

    def test_each_target_against_the_contenders_measured(self):
        cases = [
            # Wine's own: at most 0.6 of the queued bare loop, inclusive.
            ("wine", {"bare": 30.0, "vantorel": 18.0}, 0, "0.600  met"),
            ("wine", {"bare": 30.0, "vantorel": 18.3}, 1, "NOT met"),
            ("wine", {"bare-event": 15.0, "vantorel": 18.0}, 1, "NOT judged, bare not measured"),
            # DXVK: at most 1.1 times the best of every gated bare loop it has.
            ("dxvk", {"bare": 30.0, "bare-event": 22.0, "bare-chain": 20.0, "vantorel": 22.0}, 0, "1.100  met"),
            ("dxvk", {"bare": 30.0, "bare-event": 22.0, "bare-chain": 20.0, "vantorel": 23.0}, 1, "NOT met"),
            ("dxvk", {"bare": 30.0, "bare-event": 22.0, "vantorel": 23.0}, 1, "NOT judged, bare-chain not measured"),
            ("dxvk", {"bare": 30.0, "vantorel": 10.0}, 1, "NOT judged, bare-event, bare-chain not measured"),
            # Without Vantorel there is nothing to hold to a target.
            ("wine", {"bare": 30.0, "bare-event": 15.0}, 0, "bare-event  against the queued bare loop: 0.500"),
        ]
        for d3d, medians, status, text in cases:
            got_status, output = self.verdict(d3d, medians)
            self.assertEqual(got_status, status, (d3d, medians, output))
            self.assertIn(text, output, (d3d, medians))
            if "NOT judged" in text:
                self.assertNotIn(" met", output.replace("NOT met", ""), (d3d, medians))


class StartupBreakdownMedianTest(unittest.TestCase):
    """median_breakdown: the median of each share of the start-up lines the program writes in its
    frame log's summary, in their order."""

    def test_the_median_of_each_share(self):
        lines = [
            "Start-up: 900 ms to the first frame: launch 100, settings 10, window 50, device 300; first frame 200 ms",
            "Start-up: 700 ms to the first frame: launch 80, settings 30, window 40, device 200; first frame 100 ms",
            "Start-up: 1100 ms to the first frame: launch 120, settings 20, window 60, device 400; first frame 400 ms",
        ]
        self.assertEqual(wine_bench.median_breakdown(lines),
                         "total 900, launch 100, settings 20, window 50, device 300, first frame 200")
        # A share that only some lines have is the median of those.
        self.assertEqual(wine_bench.median_breakdown(lines[:1] + ["Start-up: 500 ms to the first frame: launch 60, "
                                                                  "fonts 7; first frame 90 ms"]),
                         "total 700, launch 80, settings 10, window 50, device 300, first frame 145, fonts 7")
        self.assertEqual(wine_bench.median_breakdown([]), "")


class ScriptDryRunTest(unittest.TestCase):
    """Each bench script's options, through bench_env.sh and run_bench to wine_bench.py's parser,
    in a dry run (BENCH_DRY_RUN=1): nothing is built or measured, the measurement chosen is printed."""

    def dry_run(self, script, *arguments, **environment):
        env = dict(os.environ, BENCH_DRY_RUN="1", VANTOREL_BUILD_DIR="/nonexistent/build", **environment)
        for name in ("BENCH_ROUNDS", "BENCH_SECONDS", "BENCH_WARMUP", "STARTUP_RUNS", "LATENCY_ROUNDS",
                     "LATENCY_PRESSES", "LATENCY_CONTENDERS", "SOAK_SECONDS"):
            if name not in environment:
                env.pop(name, None)
        done = subprocess.run([str(ROOT / script), *arguments], cwd=ROOT, capture_output=True, text=True, env=env,
                              timeout=60)
        runs = [json.loads(line[len("dry run: "):]) for line in done.stdout.splitlines()
                if line.startswith("dry run: ")]
        return done.returncode, runs, done.stderr

    def test_each_option_reaches_its_measurement(self):
        cases = [
            ("scripts/bench-fps.sh", [], {}, [{"command": "fps", "d3d": "wine", "rounds": 2, "seconds": 10.0,
                                               "warmup": 3.0}]),
            ("scripts/bench-fps.sh", ["--frame-time-graph"], {}, [{"command": "graph", "rounds": 4}]),
            ("scripts/bench-fps.sh", ["--low-latency", "--dxvk"], {"BENCH_ROUNDS": "3"},
             [{"command": "lowlatency", "d3d": "dxvk", "rounds": 3}]),
            ("scripts/bench-fps.sh", ["--variants"], {}, [{"command": "variants", "seconds": 8.0}]),
            ("scripts/bench-fps.sh", ["--cap-pauses", "--d3d", "both"], {},
             [{"command": "cappauses", "d3d": "wine"}, {"command": "cappauses", "d3d": "dxvk"}]),
            ("scripts/startup-time.sh", [], {}, [{"command": "startup", "mode": "both", "runs": 5}]),
            ("scripts/startup-time.sh", ["--mode", "cold", "--d3d=dxvk"], {"STARTUP_RUNS": "2"},
             [{"command": "startup", "mode": "cold", "runs": 2, "d3d": "dxvk",
               "probe": "/nonexistent/build/pixel_probe"}]),
            ("scripts/startup-time.sh", ["--mode", "warm"], {}, [{"command": "startup", "mode": "warm"}]),
            ("scripts/bench-latency.sh", [], {}, [{"command": "latency", "contenders": "", "rounds": 4, "presses": 10}]),
            ("scripts/bench-latency.sh", ["--dxvk"], {"LATENCY_CONTENDERS": "bare-chain,vantorel"},
             [{"command": "latency", "contenders": "bare-chain,vantorel", "d3d": "dxvk"}]),
            ("scripts/soak.sh", [], {"SOAK_SECONDS": "30"}, [{"command": "soak", "seconds": 30.0, "baseline": 60.0}]),
        ]
        for script, arguments, environment, expected in cases:
            status, runs, stderr = self.dry_run(script, *arguments, **environment)
            self.assertEqual(status, 0, (script, arguments, stderr))
            self.assertEqual(len(runs), len(expected), (script, arguments, runs))
            for run, wanted in zip(runs, expected):
                self.assertEqual({name: run.get(name) for name in wanted}, wanted, (script, arguments))
                self.assertEqual(run["bin_dir"], "/nonexistent/build/bin")

    def test_a_bad_option_or_value_is_refused_before_anything_runs(self):
        cases = [
            ("scripts/startup-time.sh", ["--mode", "hot"], {}, "usage: scripts/startup-time.sh"),
            ("scripts/startup-time.sh", ["--mode"], {}, "usage: scripts/startup-time.sh"),
            ("scripts/bench-latency.sh", [], {"LATENCY_CONTENDERS": "bare,fastest"}, "unknown contenders ['fastest']"),
            ("scripts/bench-fps.sh", ["--cap-pauses", "--d3d", "vulkan"], {}, "usage: scripts/bench-fps.sh"),
        ]
        for script, arguments, environment, message in cases:
            status, runs, stderr = self.dry_run(script, *arguments, **environment)
            self.assertEqual((status, runs), (2, []), (script, arguments))
            self.assertIn(message, stderr, (script, arguments))


class ScriptTargetsTest(unittest.TestCase):
    """The target each script's header states is the one wine_bench.py judges by."""

    @staticmethod
    def header(script):
        lines = []
        for line in (ROOT / script).read_text(encoding="utf-8").splitlines()[1:]:
            if not line.startswith("#"):
                break
            lines.append(line.lstrip("#").strip())
        return " ".join(" ".join(lines).split())

    def test_the_stated_targets_are_the_judged_ones(self):
        cases = [
            ("scripts/bench-fps.sh", "exits 1 when Vantorel stays below {} of the reference", wine_bench.FPS_TARGET),
            ("scripts/bench-fps.sh", "exits 1 when the graph costs more than {:.0f} % of the frame rate",
             round((1 - wine_bench.GRAPH_TARGET) * 100, 6)),
            ("scripts/bench-fps.sh", "exits 1 when LowLatency=1 (the default) is below {} of LowLatency=0",
             wine_bench.LOW_LATENCY_FPS_TARGET),
            ("scripts/bench-fps.sh", "exits 1 when the thread uses {} of a core or more after the pauses",
             {0.25: "a quarter"}.get(wine_bench.CAP_PAUSES_TARGET, wine_bench.CAP_PAUSES_TARGET)),
            ("scripts/startup-time.sh", "exits 1 when Vantorel's warm median is above {} times the drawing reference's",
             wine_bench.STARTUP_TARGET),
            ("scripts/bench-latency.sh", "on Wine's own Direct3D at most {} of the queued bare loop's median",
             wine_bench.LATENCY_TARGETS["wine"][1]),
            ("scripts/bench-latency.sh", "on DXVK at most {} times the best gated bare loop's",
             wine_bench.LATENCY_TARGETS["dxvk"][1]),
        ]
        for script, text, target in cases:
            self.assertIn(text.format(target), self.header(script), script)


class D3dOptionTest(unittest.TestCase):
    """bench/reference/d3d_option.sh, the one reading of --d3d and --dxvk of the bench scripts."""

    def run_option(self, *arguments):
        script = ('source bench/reference/d3d_option.sh; '
                  'while (($#)); do take_d3d_option "$@" || { echo refused "$1"; exit 2; }; shift "$d3d_taken"; done; '
                  'check_d3d_option usage; echo "$d3d"')
        done = subprocess.run(["bash", "-c", script, "test", *arguments], cwd=ROOT, capture_output=True, text=True)
        return done.returncode, done.stdout.strip(), done.stderr.strip()

    def test_every_form_of_the_option(self):
        cases = [
            ([], "wine"),
            (["--dxvk"], "dxvk"),
            (["--d3d", "both"], "both"),
            (["--d3d=dxvk"], "dxvk"),
            (["--d3d", "dxvk", "--d3d", "wine"], "wine"),
        ]
        for arguments, expected in cases:
            self.assertEqual(self.run_option(*arguments), (0, expected, ""), arguments)

    def test_a_bad_value_or_an_unknown_option_ends_with_the_usage(self):
        for arguments in (["--d3d", "vulkan"], ["--d3d"], ["--d3d="]):
            self.assertEqual(self.run_option(*arguments), (2, "", "usage"), arguments)
        self.assertEqual(self.run_option("--fast")[0:2], (2, "refused --fast"))


class ScriptArgumentsTest(unittest.TestCase):
    """What the scripts refuse before they build or start anything."""

    def run_script(self, script, *arguments):
        environment = dict(os.environ, VANTOREL_BUILD_DIR="/nonexistent", BENCH_NO_BUILD="1")
        return subprocess.run([str(ROOT / script), *arguments], cwd=ROOT, capture_output=True, text=True,
                              env=environment, timeout=60)

    def test_record_frame_log_takes_a_whole_number_of_seconds(self):
        for seconds in ("0", "-3", "2.5", "ten"):
            done = self.run_script("scripts/record-frame-log.sh", seconds)
            self.assertEqual(done.returncode, 2, seconds)
            self.assertIn("SECONDS must be a whole number", done.stderr)

    def test_bench_fps_refuses_an_unknown_option(self):
        done = self.run_script("scripts/bench-fps.sh", "--fastest")
        self.assertEqual(done.returncode, 2)
        self.assertIn("usage: scripts/bench-fps.sh", done.stderr)


class FrameReportTest(unittest.TestCase):
    """bench/frame_report.py, scripts/bench-frame.sh's report."""

    @staticmethod
    def runs(unit="ns"):
        runs = []
        for name in frame_report.CASES:
            for real, cpu in ((2000.0, 1500.0), (3000.0, 2500.0), (2500.0, 2000.0)):
                runs.append({"run_name": name, "run_type": "iteration", "time_unit": unit,
                             "real_time": real, "cpu_time": cpu})
            runs.append({"run_name": name, "run_type": "aggregate", "aggregate_name": "median",
                         "time_unit": unit, "real_time": 2500.0, "cpu_time": 2000.0})
        return runs

    def test_times_per_frame_in_microseconds(self):
        lines = frame_report.time_lines(self.runs())
        self.assertEqual(len(lines), 2 * len(frame_report.CASES))
        self.assertEqual(lines[0], "Frame: real time per frame median 2.50 us (repetitions 2.00 .. 3.00 us)")
        self.assertEqual(lines[1], "Frame: cpu time per frame median 2.00 us (repetitions 1.50 .. 2.50 us)")
        self.assertEqual(frame_report.time_lines(self.runs("us"))[0],
                         "Frame: real time per frame median 2500.00 us (repetitions 2000.00 .. 3000.00 us)")

    def test_a_single_repetition_is_its_own_median(self):
        # BENCH_REPETITIONS=1: Google Benchmark then writes the iteration alone, no aggregate.
        runs = [{"run_name": name, "run_type": "iteration", "time_unit": "ns", "real_time": 2000.0,
                 "cpu_time": 1500.0} for name in frame_report.CASES]
        self.assertEqual(frame_report.time_lines(runs)[:2],
                         ["Frame: real time per frame median 2.00 us (repetitions 2.00 .. 2.00 us)",
                          "Frame: cpu time per frame median 1.50 us (repetitions 1.50 .. 1.50 us)"])
        # Two repetitions without their median are a report cut short.
        with self.assertRaises(SystemExit):
            frame_report.time_lines(runs + runs)

    def test_a_case_missing_from_the_report_is_named(self):
        runs = [r for r in self.runs() if r["run_name"] != "FrameWithTheFrameTimeGraph"]
        with self.assertRaises(SystemExit) as raised:
            frame_report.time_lines(runs)
        self.assertIn("FrameWithTheFrameTimeGraph", str(raised.exception))

    def test_instructions_per_frame_from_the_callgrind_summary(self):
        total = frame_report.callgrind_total(["events: Ir\n", "fl=(1) frame.cpp\n", "summary: 1234567\n"])
        self.assertEqual(total, 1234567)
        self.assertEqual(frame_report.callgrind_total(["totals: 42\n"]), 42)
        self.assertEqual(frame_report.instructions_line(1234567, 300),
                         "Frame: instructions per frame 4,115 (1,234,567 instructions over 300 frames)")
        for total, frames in ((None, 300), (1000, 0)):
            with self.assertRaises(SystemExit):
                frame_report.instructions_line(total, frames)

    @unittest.skipUnless(os.environ.get("VANTOREL_FRAME_BENCH"), "VANTOREL_FRAME_BENCH is not set")
    def test_the_frame_benchmark_s_own_report_reads_back(self):
        bench = os.environ["VANTOREL_FRAME_BENCH"]
        with tempfile.TemporaryDirectory() as folder:
            report = Path(folder) / "frame.json"
            # As scripts/bench-frame.sh runs it, with the shortest time a case may take.
            done = subprocess.run([bench, "--benchmark_min_time=0.001", "--benchmark_repetitions=2",
                                   f"--benchmark_out={report}", "--benchmark_out_format=json"],
                                  capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            # The line scripts/bench-frame.sh reads the count of frames from.
            self.assertRegex(done.stderr, r"(?m)^frames stepped: [0-9]+$")
            callgrind = write(folder, "callgrind.out", "summary: 600000\n")
            output = io.StringIO()
            with redirect_stdout(output):
                frame_report.main([str(report), str(callgrind), "3"])
            text = output.getvalue()
            for name in frame_report.CASES:
                self.assertIn(f"{name}: real time per frame median", text)
            self.assertIn("Frame: instructions per frame 200,000", text)


class PlotFramesTest(unittest.TestCase):
    """scripts/plot-frames.py on a small frame log with the program's own columns."""

    @staticmethod
    def log(columns=FRAME_LOG_COLUMNS):
        # Frame 1 has input and a GPU time; every third frame has no GPU figure, frame 20 comes
        # after a wait of 0.5 s.
        rows = [frame_log_row(columns, frame=n, time_s=f"{n * 0.01 + (0.5 if n >= 20 else 0):.2f}",
                              frame_ms=10.0 + (n % 3), present_ms=1.5, work_ms=8.0, inputs=n % 2,
                              input_to_present_ms="4.5" if n % 2 else "", waited_ms=500.0 if n == 20 else "",
                              paced_ms=0.25, gpu_ms=f"{2.0 + n / 100:.3f}" if n % 3 else "")
                for n in range(1, 41)]
        return ",".join(columns) + "\n" + "\n".join(rows) + "\n"

    def test_nearest_rank_and_the_axis_above_the_slow_frames(self):
        self.assertEqual(plot_frames.nearest_rank([], 99), 0.0)
        self.assertEqual(plot_frames.nearest_rank([3, 1, 2], 50), 2)
        self.assertEqual(plot_frames.nearest_rank(list(range(1, 101)), 99), 99)
        # 1.6 times the 99th percentile, at least 3 times the median and at least 1 ms.
        self.assertAlmostEqual(plot_frames.axis_top([10.0] * 99 + [500.0]), 30.0)
        self.assertAlmostEqual(plot_frames.axis_top(list(range(1, 101))), 99 * 1.6)
        self.assertEqual(plot_frames.axis_top([0.1, 0.2]), 1.0)

    def test_reading_a_log_and_refusing_what_is_not_one(self):
        with tempfile.TemporaryDirectory() as folder:
            rows = plot_frames.read_log(write(folder, "frames.csv", self.log()))
            self.assertEqual(len(rows), 40)
            self.assertEqual(rows[0], {"time_s": 0.01, "frame_ms": 11.0, "present_ms": 1.5, "inputs": 1,
                                       "latency": 4.5, "waited": None, "gpu": 2.01})
            self.assertEqual((rows[1]["latency"], rows[1]["gpu"]), (None, 2.02))
            self.assertEqual((rows[2]["gpu"], rows[19]["waited"]), (None, 500.0))
            bad = {
                "header.csv": ("time,frame\n1,2\n", "not a frame log"),
                "twice.csv": (FRAME_LOG_HEADER + ",frame_ms\n", "a column named twice"),
                "empty.csv": (FRAME_LOG_HEADER + "\n", "no frames"),
                "short.csv": (FRAME_LOG_HEADER + "\n1,0.01,10\n",
                              f":2: expected {len(FRAME_LOG_COLUMNS)} fields, found 3"),
                "number.csv": (FRAME_LOG_HEADER + "\n" + frame_log_row(frame=1, time_s=0.01, frame_ms="ten",
                                                                       present_ms=1, work_ms=1, inputs=0) + "\n", ":2:"),
            }
            for name, (text, message) in bad.items():
                with self.assertRaises(SystemExit) as raised:
                    plot_frames.read_log(write(folder, name, text))
                self.assertIn(message, str(raised.exception), name)

    def test_every_column_set_the_program_has_written_reads_by_name(self):
        # The first log had seven columns; waited_ms, paced_ms and gpu_ms came later, each at the
        # end. A log of each, and one with its columns in another order, reads the same figures.
        first = FRAME_LOG_COLUMNS.index("input_to_present_ms") + 1
        column_sets = [FRAME_LOG_COLUMNS[:n] for n in range(first, len(FRAME_LOG_COLUMNS) + 1)]
        column_sets.append(list(reversed(FRAME_LOG_COLUMNS)))
        self.assertGreaterEqual(len(column_sets), 5)
        full = None
        with tempfile.TemporaryDirectory() as folder:
            for columns in column_sets:
                rows = plot_frames.read_log(write(folder, "frames.csv", self.log(columns)))
                if "gpu_ms" in columns:
                    self.assertEqual(sum(r["gpu"] is not None for r in rows), 27, columns)
                    full = full or rows
                else:
                    self.assertTrue(all(r["gpu"] is None for r in rows), columns)
                self.assertEqual(rows[19]["waited"], 500.0 if "waited_ms" in columns else None, columns)
                self.assertEqual([(r["time_s"], r["frame_ms"], r["present_ms"], r["inputs"], r["latency"])
                                  for r in rows],
                                 [(r["time_s"], r["frame_ms"], r["present_ms"], r["inputs"], r["latency"])
                                  for r in plot_frames.read_log(write(folder, "base.csv", self.log()))], columns)
        self.assertEqual(rows, full)

    def test_a_line_breaks_at_a_wait_and_at_a_frame_without_a_figure(self):
        rows = [{"time_s": 0.01, "frame_ms": 10.0, "waited": None, "gpu": 2.0},
                {"time_s": 0.02, "frame_ms": 10.0, "waited": None, "gpu": None},
                {"time_s": 0.53, "frame_ms": 10.0, "waited": 500.0, "gpu": 3.0}]
        xs, ys = plot_frames.step_line(rows, "gpu")
        for x, expected in zip(xs, [0.0, 0.01, 0.02, 0.52, 0.53], strict=True):
            self.assertAlmostEqual(x, expected)
        self.assertEqual(ys[:2], [2.0, 2.0])
        self.assertTrue(math.isnan(ys[2]) and math.isnan(ys[3]))
        self.assertEqual(ys[4], 3.0)

    @unittest.skipUnless(shutil.which(SYSTEM_PYTHON) and subprocess.run(
        [SYSTEM_PYTHON, "-c", "import matplotlib"], capture_output=True).returncode == 0,
        "the system's Python has no matplotlib (scripts/install-deps.sh installs it)")
    def test_the_picture_is_drawn(self):
        with tempfile.TemporaryDirectory() as folder:
            log = write(folder, "frames.csv", self.log())
            done = subprocess.run([SYSTEM_PYTHON, str(ROOT / "scripts/plot-frames.py"), str(log)],
                                  capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            picture = Path(folder) / "frames.csv.png"
            self.assertEqual(done.stdout.strip(), str(picture))
            self.assertEqual(picture.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
            missing = subprocess.run([SYSTEM_PYTHON, str(ROOT / "scripts/plot-frames.py"), str(Path(folder) / "no.csv")],
                                     capture_output=True, text=True, timeout=120)
            self.assertNotEqual(missing.returncode, 0)
            self.assertIn("no such file", missing.stderr)


if __name__ == "__main__":
    # Each case by name, a skipped one with its reason: CTest reports the entry as skipped when one
    # skipped and nothing failed, and scripts/test.sh prints this output.
    unittest.main(verbosity=2)
