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
import os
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

FRAME_LOG_HEADER = "frame,time_s,frame_ms,present_ms,work_ms,inputs,input_to_present_ms,waited_ms,paced_ms"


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
                rows.append(f"{frame},{end_ms / 1000:.3f},{ms},1.0,2.0,0,,0,0")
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
                    "command_latency", "command_soak"]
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
                                  ("variants", "command_variants")]:
            self.assertEqual(self.parse(command)[0], function)

    def test_an_unknown_direct3d_or_a_missing_probe_is_refused(self):
        for argv in (["--d3d", "vulkan", "fps"], ["startup"], ["latency", "--rounds", "x", "--probe", "p"]):
            with mock.patch("sys.stderr", io.StringIO()), self.assertRaises(SystemExit) as raised:
                self.parse(*argv)
            self.assertEqual(raised.exception.code, 2, argv)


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
    """scripts/plot-frames.py on a small frame log."""

    LOG = FRAME_LOG_HEADER + "\n" + "\n".join(
        f"{n},{n * 0.01:.2f},{10.0 + (n % 3)},{1.5},{8.0},{n % 2},{'4.5' if n % 2 else ''},0,0" for n in range(1, 41)
    ) + "\n"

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
            rows = plot_frames.read_log(write(folder, "frames.csv", self.LOG))
            self.assertEqual(len(rows), 40)
            self.assertEqual(rows[0], {"time_s": 0.01, "frame_ms": 11.0, "present_ms": 1.5, "inputs": 1,
                                       "latency": 4.5})
            self.assertIsNone(rows[1]["latency"])
            # A log from before the pacing column still reads.
            earlier = "\n".join(line.rsplit(",", 1)[0] for line in self.LOG.splitlines()) + "\n"
            self.assertEqual(len(plot_frames.read_log(write(folder, "earlier.csv", earlier))), 40)
            bad = {
                "header.csv": ("time,frame\n1,2\n", "not a frame log"),
                "empty.csv": (FRAME_LOG_HEADER + "\n", "no frames"),
                "short.csv": (FRAME_LOG_HEADER + "\n1,0.01,10\n", ":2: expected 9 fields, found 3"),
                "number.csv": (FRAME_LOG_HEADER + "\n1,0.01,ten,1,1,0,,0,0\n", ":2:"),
            }
            for name, (text, message) in bad.items():
                with self.assertRaises(SystemExit) as raised:
                    plot_frames.read_log(write(folder, name, text))
                self.assertIn(message, str(raised.exception), name)

    @unittest.skipUnless(shutil.which(SYSTEM_PYTHON) and subprocess.run(
        [SYSTEM_PYTHON, "-c", "import matplotlib"], capture_output=True).returncode == 0,
        "the system's Python has no matplotlib (scripts/install-deps.sh installs it)")
    def test_the_picture_is_drawn(self):
        with tempfile.TemporaryDirectory() as folder:
            log = write(folder, "frames.csv", self.LOG)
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
    unittest.main()
