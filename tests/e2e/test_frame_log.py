"""End-to-end tests of the command line and the frame log, run against the real Vantorel.exe under
Wine: --frame-log with --seconds ends the run by itself and leaves one row per presented frame,
with keys and mouse motion sent during the run; a length far below what the counter can time
still ends the run, after its first frame; a malformed option, a log file that cannot be created,
a log on a disk that fills during the run, a start-up failure with the log open and an unknown
argument each give their outcome.

What the log says is checked against Wine's own trace of the run, read from standard error: the
dxgi channel prints one line per Present call and the rawinput channel one size query per raw-input
message the program reads, all on the program's one thread and so in the order they happened.
The messages read between two Present lines are the ones the second frame consumed.

On DXVK, Wine's dxgi is not there: Wine's Vulkan channel prints one line per vkQueuePresentKHR
instead, one per presented frame, which DXVK calls on a thread of its own some frames after the
program's Present has handed it the frame. Those lines count the frames, but neither their times
nor their order among the program's reads of input say enough of the program's own frames, so
there the reads are counted in all and the log's clock is not compared with Wine's.
"""

import csv
import io
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from test_scene import BORDERLESS_800_600, HEIGHT, WIDTH, wait_for_first_frame
from vantorel_e2e import VantorelTestCase, also_on_dxvk, on_dxvk, scaled, search_windows, wait_until

HEADER = "frame,time_s,frame_ms,present_ms,work_ms,inputs,input_to_present_ms,waited_ms,paced_ms,gpu_ms"
RUN_SECONDS = 5
# A Present line (Wine's own Direct3D) or a present of Wine's Vulkan (DXVK), and a raw-input size
# query, with the milliseconds of +timestamp in front.
TRACE = ("timestamp", "vulkan" if on_dxvk() else "dxgi", "rawinput")
PRESENT_LINE = re.compile(
    r"^(\d+\.\d+):[0-9a-f]+:trace:(?:dxgi:d3d11_swapchain_Present|vulkan:X11DRV_vkQueuePresentKHR) ", re.M)
PRESENT_CALL = re.compile(r"trace:dxgi:d3d11_swapchain_Present ")
INPUT_QUERY_LINE = re.compile(r"^\d+\.\d+:[0-9a-f]+:trace:rawinput:NtUserGetRawInputData .*data \(nil\)", re.M)
# Rows round every time to a microsecond.
ROUNDING_MS = 0.002
SUMMARY_LINE = re.compile(
    r"Frame log: (\d+) frames in ([\d.]+) s, ([\d.]+) FPS mean, 1% low ([\d.]+) FPS, "
    r"99th percentile frame time ([\d.]+) ms; input to present: median ([\d.]+) ms, "
    r"99th percentile ([\d.]+) ms \((\d+) frames with input\)")


def read_log(path):
    """The header line and the rows of a frame log, each row a dict of numbers (latency and waited
    None when their fields are empty)."""
    text = path.read_text(encoding="ascii")
    header, _, body = text.partition("\n")
    # A log read while the program runs may end in a row still being written.
    body = body[:body.rfind("\n") + 1]
    rows = []
    for fields in csv.DictReader(io.StringIO(body), fieldnames=HEADER.split(",")):
        rows.append({
            "frame": int(fields["frame"]),
            "time_s": float(fields["time_s"]),
            "frame_ms": float(fields["frame_ms"]),
            "present_ms": float(fields["present_ms"]),
            "work_ms": float(fields["work_ms"]),
            "inputs": int(fields["inputs"]),
            "latency": float(fields["input_to_present_ms"]) if fields["input_to_present_ms"] else None,
            "waited": float(fields["waited_ms"]) if fields["waited_ms"] else None,
            "paced": float(fields["paced_ms"]) if fields["paced_ms"] else None,
            "gpu": float(fields["gpu_ms"]) if fields["gpu_ms"] else None,
        })
    return header, rows


def traced_frames(stderr_text):
    """From Wine's trace: the timestamps (s) of the Present calls, and for each of them the number
    of raw-input messages read since the previous one."""
    events = sorted([(m.start(), "present", float(m.group(1))) for m in PRESENT_LINE.finditer(stderr_text)] +
                    [(m.start(), "input", None) for m in INPUT_QUERY_LINE.finditer(stderr_text)])
    stamps, inputs, pending = [], [], 0
    for _, kind, stamp in events:
        if kind == "input":
            pending += 1
        else:
            stamps.append(stamp)
            inputs.append(pending)
            pending = 0
    return stamps, inputs


class FrameLogRunTest(VantorelTestCase):

    @also_on_dxvk
    def test_timed_run_logs_every_presented_frame_with_the_input_it_consumed(self):
        self.move_pointer(WIDTH // 2, HEIGHT // 2)
        config = {"display": dict(BORDERLESS_800_600["display"]), "game": {"Debug": 1}}
        started = time.monotonic()
        program = self.start_program(config=config, args=["--frame-log", "frames.csv", "--seconds", str(RUN_SECONDS)],
                                     trace=TRACE)
        self.find_main_window()
        # The console says when the loop starts, at once; the display can show the first frame
        # most of a second later on a busy machine, and the run's seconds count from that frame.
        program.wait_for_console("Entering main loop...")

        # Keys held and let go, and mouse motion, spread over about a second of the run.
        sent = 0
        self.key_down("w")
        sent += 1
        for _ in range(6):
            time.sleep(0.1)
            self.move_pointer_by(12, 0)
            sent += 1
        self.key_down("d")
        time.sleep(0.3)
        self.key_up("d", "w")
        self.key("space")
        sent += 5
        self.assertTrue(program.is_running(), "the run ended before all the input was sent: the machine took "
                                              f"too long to start for a {RUN_SECONDS}-second run")
        # The program ends by itself: no Escape.
        self.assertEqual(program.wait_for_exit(scaled(60)), 0)
        wall_seconds = time.monotonic() - started

        self.artifacts.mkdir(parents=True, exist_ok=True)
        for name in ("frames.csv", "frames.csv.summary.txt"):
            shutil.copy(program.folder / name, self.artifacts / name)
        header, rows = read_log(program.folder / "frames.csv")
        self.assertEqual(header, HEADER)
        self.assertGreater(len(rows), 2)
        self.assertEqual([r["frame"] for r in rows], list(range(len(rows))))

        # One row per presented frame.
        present_stamps, traced_inputs = traced_frames(program.stderr_text)
        self.assertLessEqual(abs(len(rows) - len(present_stamps)), 1,
                             f"{len(rows)} rows, {len(present_stamps)} Present calls")

        # The frame times add up to the run: time_s runs on with them, the run lasted the
        # --seconds asked for plus at most the frame that crossed the mark and the one that
        # took the quit message, and Wine's clock saw the same length (by the trace of Wine's own
        # Direct3D).
        frame_ms = [r["frame_ms"] for r in rows]
        total_ms = sum(frame_ms)
        self.assertAlmostEqual(rows[-1]["time_s"] * 1000, total_ms, delta=ROUNDING_MS * len(rows))
        self.assertGreaterEqual(total_ms, RUN_SECONDS * 1000)
        self.assertLessEqual(total_ms, RUN_SECONDS * 1000 + frame_ms[-1] + frame_ms[-2] + ROUNDING_MS * len(rows))
        self.assertGreater(wall_seconds, RUN_SECONDS)
        if not on_dxvk():
            self.assert_frames_keep_to_wine_clock(rows, present_stamps)

        # Input: every frame's count is the number of messages Wine handed over before its
        # Present (on DXVK: the counts add up to every message handed over), and the latency is
        # there exactly when that count is not 0.
        if on_dxvk():
            self.assertEqual(sum(r["inputs"] for r in rows), len(INPUT_QUERY_LINE.findall(program.stderr_text)))
        else:
            self.assertEqual([r["inputs"] for r in rows], traced_inputs[:len(rows)])
        self.assertGreaterEqual(sum(r["inputs"] for r in rows), sent)
        with_input = [r for r in rows if r["inputs"] > 0]
        self.assertTrue(with_input)
        self.assertTrue(any(r["inputs"] == 0 for r in rows))
        for r in rows:
            self.assertEqual(r["latency"] is not None, r["inputs"] > 0, r)
        # The oldest message of a frame arrived after the previous Present ended and before the
        # frame's work began: its latency spans the work and the Present, and fits in the frame.
        for r in with_input:
            self.assertGreaterEqual(r["latency"] + ROUNDING_MS, r["work_ms"] + r["present_ms"], r)
            if r["frame"] > 0:  # the first frame's time starts with its work, after the drain
                self.assertLessEqual(r["latency"], r["frame_ms"] + ROUNDING_MS, r)

        # The summary, in the companion file and on the console, counts the same frames.
        summary = (program.folder / "frames.csv.summary.txt").read_text(encoding="ascii")
        match = SUMMARY_LINE.search(summary)
        self.assertIsNotNone(match, summary)
        self.assertEqual(int(match.group(1)), len(rows))
        self.assertAlmostEqual(float(match.group(2)), total_ms / 1000, delta=0.002)
        self.assertEqual(int(match.group(8)), len(with_input))
        self.assertIn(match.group(0), program.console_text.replace("\n", ""))

    def assert_frames_keep_to_wine_clock(self, rows, present_stamps):
        # Against Wine's millisecond timestamps of the Present calls: where each Present started
        # by the log (its end, time_s, less its present_ms) keeps a steady offset from Wine's
        # stamp, so the frame times add up to the time Wine saw pass. Many of Wine's stamps come
        # out early, by up to 15 ms, and the odd one late when the thread is preempted between
        # the call and the trace line (start-up frames of a loaded machine). On a quiet machine
        # with 4 ms frames the medians of 25 offsets at either end differed by 6 ms while the
        # upper tenth of the offsets stayed within 0.3 ms, so the run's start and end are each
        # taken as the 90th percentile of the offsets of a quarter of the frames, and those must
        # agree within a frame. Not on DXVK: its thread presents a frame some frames after the
        # program's Present handed it over, fewer at the start while its queue fills, and how many
        # depends on the machine's load (the offsets moved by 11 to 22 ms, 2 to 4 frames, in runs
        # beside other tests), so its stamps time the frames only that roughly.
        count = min(len(rows), len(present_stamps))
        offsets = [present_stamps[i] * 1000 - (rows[i]["time_s"] * 1000 - rows[i]["present_ms"])
                   for i in range(count)]
        quarter = max(count // 4, 1)
        start_offset = statistics.quantiles(offsets[:quarter], n=10, method="inclusive")[-1]
        end_offset = statistics.quantiles(offsets[-quarter:], n=10, method="inclusive")[-1]
        # A frame, plus Wine's stamps' millisecond resolution at either end.
        allowed = statistics.median(r["frame_ms"] for r in rows) + 2.0
        self.assertLessEqual(abs(end_offset - start_offset), allowed,
                             f"Wine's clock and the log drift apart by {end_offset - start_offset:.1f} ms "
                             f"over {count} frames")


GPU_LINE = re.compile(r"^GPU time: median ([\d.]+) ms, 99th percentile ([\d.]+) ms; GPU-bound frames (\d+) % "
                      r"\((\d+) of (\d+) frames measured\)$", re.M)


class GpuTimeTest(VantorelTestCase):

    @also_on_dxvk
    def test_gpu_time_fills_the_log_and_never_exceeds_the_frame_time(self):
        """Each frame's GPU time, from its timestamp queries read a few frames late, lands on its
        own row: on nearly every row, within the time the frames took, and summarised."""
        program = self.start_program(config=BORDERLESS_800_600, args=["--frame-log", "frames.csv", "--seconds", "4"])
        self.assertEqual(program.wait_for_exit(scaled(60)), 0)
        self.artifacts.mkdir(parents=True, exist_ok=True)
        for name in ("frames.csv", "frames.csv.summary.txt"):
            shutil.copy(program.folder / name, self.artifacts / name)
        header, rows = read_log(program.folder / "frames.csv")
        self.assertEqual(header, HEADER)
        self.assertGreater(len(rows), 20)
        measured = [r for r in rows if r["gpu"] is not None]
        print(f"\n{len(measured)} of {len(rows)} rows with gpu_ms; median gpu_ms "
              f"{statistics.median(r['gpu'] for r in measured):.3f}, median frame_ms "
              f"{statistics.median(r['frame_ms'] for r in rows):.3f}")
        self.assertGreaterEqual(len(measured), 0.9 * len(rows))
        self.assertEqual([r["frame"] for r in rows], list(range(len(rows))))
        for r in measured:
            self.assertGreater(r["gpu"], 0, r)
        # The GPU runs a frame's work after the frame has handed it over, so a GPU-bound frame's
        # work can reach into the next frame's time: a GPU time may pass its own frame_ms. It
        # cannot pass its frame and the next together, while the next frame waits at its gate
        # (LowLatency=1, as shipped) for this one's GPU work to end. Not the first frame's: its
        # draws compile the shaders on the GPU's side (hundreds of milliseconds on llvmpipe and
        # lavapipe), and DXVK does that after the frame's Present has returned (seen here: 189 ms
        # of GPU time in a first frame of 20 ms on DXVK; on Wine's own Direct3D the first Present
        # waits for it).
        for r in measured:
            if 0 < r["frame"] < len(rows) - 1:
                after = rows[r["frame"] + 1]
                self.assertLessEqual(r["gpu"], r["frame_ms"] + after["frame_ms"] + (after["waited"] or 0)
                                     + 2 * ROUNDING_MS, (r, after))
        # And the GPU does one frame's work at a time: all the measured GPU times after the first
        # frame fit in the time from that frame's start to the end of the log (the last frames'
        # figures came too late for the log, so their time is room to spare).
        later = [r for r in measured if r["frame"] > 0]
        elapsed_ms = sum(r["frame_ms"] + (r["waited"] or 0) for r in rows[1:])
        self.assertLessEqual(sum(r["gpu"] for r in later), elapsed_ms + len(rows) * ROUNDING_MS)
        summary = (program.folder / "frames.csv.summary.txt").read_text(encoding="ascii")
        match = GPU_LINE.search(summary)
        self.assertIsNotNone(match, summary)
        self.assertEqual(int(match.group(4)), len(measured))
        self.assertEqual(int(match.group(5)), len(rows))
        ordered = sorted(r["gpu"] for r in measured)
        median = ordered[(len(ordered) + 1) // 2 - 1]
        self.assertAlmostEqual(float(match.group(1)), median, delta=median / 100 + 0.002)


class CommandLineTest(VantorelTestCase):

    def test_malformed_option_shows_its_message_and_ends_with_0_before_the_window_opens(self):
        cases = [
            (["--seconds", "abc"], 'The option --seconds needs a number of seconds above 0 and at most '
                                   '1000000, such as 5 or 2.5, not "abc".'),
            (["--frame-log"], "The option --frame-log needs the name of the file to write: --frame-log FILE."),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                program = self.start_program(args=args, message_boxes=True)
                self.assertEqual(program.wait_for_message_box(), "Command line: " + message)
                self.assertEqual(search_windows(self.env, "^Vantorel$"), [])
                program.close_message_box()
                self.assertEqual(program.wait_for_exit(), 0)

    def test_malformed_option_goes_to_the_console_when_debug_is_on(self):
        program = self.start_program(config={"game": {"Debug": 1}}, args=["--seconds=-2"], message_boxes=True)
        self.assertEqual(program.wait_for_exit(), 0)
        self.assertIn('Command line: The option --seconds needs a number of seconds above 0', program.console_text)
        self.assertIn('not "-2".', program.console_text)
        self.assertEqual(program.message_boxes, [])

    def assert_cannot_create_text(self, text):
        self.assertTrue(text.startswith('Unable to create the frame log "no-such-folder\\frames.csv".\nError code: '),
                        text)
        self.assertIn("(0x80070003)", text)  # the path was not found
        self.assertTrue(text.endswith("\nThe program runs without the frame log."), text)

    def test_log_file_that_cannot_be_created_is_reported_in_a_box_when_someone_watches(self):
        # Without --seconds a person runs the program: the box waits for them.
        program = self.start_program(config=BORDERLESS_800_600, args=["--frame-log", r"no-such-folder\frames.csv"],
                                     message_boxes=True, trace=["dxgi"])
        text = program.wait_for_message_box()
        self.assert_cannot_create_text(text)
        program.close_message_box()
        window = self.find_main_window()
        # The run went on: its frames were presented (Wine's trace of each Present).
        wait_until(lambda: len(PRESENT_CALL.findall(program.stderr_text)) > 1, scaled(30), "two presented frames")
        self.assertEqual(self.quit_with_escape(window), 0)
        self.assertEqual(program.message_boxes, [text])
        self.assertFalse((program.folder / "no-such-folder").exists())
        self.assertEqual(sorted(p.name for p in program.folder.iterdir()), ["Shaders", "Vantorel.exe", "config.ini"])

    def test_log_file_that_cannot_be_created_in_a_timed_run_goes_to_standard_error_and_the_run_ends(self):
        # With --seconds nobody may be watching: no box may hold the run up.
        program = self.start_program(config=BORDERLESS_800_600, args=["--frame-log", r"no-such-folder\frames.csv",
                                                                     "--seconds", "2"], message_boxes=True,
                                     trace=["dxgi"])
        # The run went on: its frames were presented (Wine's trace of each Present, rather than a
        # screenshot, which a busy machine can take after the two seconds are over), and
        # --seconds ended it with nobody clicking; no file was left behind.
        self.assertEqual(program.wait_for_exit(scaled(60)), 0)
        self.assertEqual(program.message_boxes, [])
        match = re.search(r'^Unable to create the frame log .*?without the frame log\.$', program.stderr_text,
                          re.M | re.S)
        self.assertIsNotNone(match, program.stderr_text[-2000:])
        self.assert_cannot_create_text(match.group(0).replace("\r\n", "\n"))
        self.assertGreater(len(PRESENT_CALL.findall(program.stderr_text)), 1)
        self.assertFalse((program.folder / "no-such-folder").exists())
        self.assertEqual(sorted(p.name for p in program.folder.iterdir()), ["Shaders", "Vantorel.exe", "config.ini"])

    def test_a_length_below_one_counter_tick_ends_the_run_after_its_first_frame(self):
        # Alone, as a user would give it: the program ends by itself.
        program = self.start_program(config=BORDERLESS_800_600, args=["--seconds", "0.00000001"], message_boxes=True)
        self.assertEqual(program.wait_for_exit(scaled(60)), 0)
        self.assertEqual(program.message_boxes, [])
        # With the log: the first frame reaches the length, the quit message is taken in the next
        # pass, and that frame is still completed.
        program = self.start_program(config=BORDERLESS_800_600,
                                     args=["--frame-log", "frames.csv", "--seconds", "0.00000001"], message_boxes=True)
        self.assertEqual(program.wait_for_exit(scaled(60)), 0)
        self.assertEqual(program.message_boxes, [])
        header, rows = read_log(program.folder / "frames.csv")
        self.assertEqual(header, HEADER)
        self.assertEqual([r["frame"] for r in rows], [0, 1])
        summary = (program.folder / "frames.csv.summary.txt").read_text(encoding="ascii")
        self.assertTrue(summary.startswith("Frame log: 2 frames in "), summary)

    def test_start_up_failure_with_the_log_open_still_ends_with_0(self):
        program = self.start_program(remove=["Shaders/plain.hlsl"], args=["--frame-log", "frames.csv"],
                                     message_boxes=True)
        self.assertTrue(program.dismiss_message_box().startswith("Unable to compile shader from file."))
        self.assertEqual(program.dismiss_message_box(), "Shaders initialization failed! Program will now terminate.")
        self.assertEqual(program.wait_for_exit(), 0)
        # No frame ran: the log holds its header, and there is no summary.
        self.assertEqual((program.folder / "frames.csv").read_text(encoding="ascii"), HEADER + "\n")
        self.assertFalse((program.folder / "frames.csv.summary.txt").exists())

    def test_unknown_arguments_change_nothing(self):
        program = self.start_program(config=BORDERLESS_800_600, args=["--bogus", "7", "/x", "-seconds", "1"],
                                     message_boxes=True)
        window = self.find_main_window()
        wait_for_first_frame(self, window)
        # No time limit: the program is still there well after a second of frames.
        time.sleep(3)
        self.assertTrue(program.is_running())
        self.assertEqual(program.message_boxes, [])
        self.assertEqual(self.quit_with_escape(window), 0)
        self.assertEqual(sorted(p.name for p in program.folder.iterdir()), ["Shaders", "Vantorel.exe", "config.ini"])


class MinimisedStartTest(VantorelTestCase):

    def test_a_timed_run_started_minimised_ends_on_time_without_ever_drawing(self):
        """As a minimised shortcut starts it (start /min): the window never draws, and the run's
        length, which counts from the main loop's start, still ends it. Once the run is over the
        frame that takes the quit message is the only one drawn."""
        run_seconds = 3
        started = time.monotonic()
        program = self.start_program(config=BORDERLESS_800_600,
                                     args=["--frame-log", "frames.csv", "--seconds", str(run_seconds)],
                                     launcher=["start", "/wait", "/min"])
        # start /wait returns the program's exit code when the program ends. A run that waited for
        # a frame never would; start-up takes a few seconds on an idle machine (8 s from launch to
        # exit here) and up to 20 on a loaded one (load average 7.8), whose single frame, the
        # one that takes the quit message, compiles the shaders at its first draws.
        self.assertEqual(program.wait_for_exit(scaled(45)), 0)
        elapsed = time.monotonic() - started
        print(f"\nthe minimised {run_seconds}-second run ended {elapsed:.1f} s after its launch")
        self.assertGreaterEqual(elapsed, run_seconds)
        header, rows = read_log(program.folder / "frames.csv")
        self.assertEqual(header, HEADER)
        self.assertEqual([r["frame"] for r in rows], [0])
        summary = (program.folder / "frames.csv.summary.txt").read_text(encoding="ascii")
        self.assertTrue(summary.startswith("Frame log: 1 frames in "), summary)


def mount_small_disk(test, kilobytes):
    """A tmpfs of the given size for the test's time: one that scripts/test.sh mounted beforehand
    (VANTOREL_SMALL_DISKS names a folder of empty ones, <size>k-<n>; a test claims one and empties
    it when it ends), or else one mounted here, unmounted and removed when the test ends. The test
    is skipped where neither is possible (mounting needs CAP_SYS_ADMIN)."""
    prepared = os.environ.get("VANTOREL_SMALL_DISKS")
    for disk in sorted(Path(prepared).glob(f"{kilobytes}k-*")) if prepared else []:
        if not os.path.ismount(disk):
            continue
        try:
            disk.with_name(disk.name + ".claimed").mkdir()
        except FileExistsError:
            continue
        test.addCleanup(disk.with_name(disk.name + ".claimed").rmdir)
        test.addCleanup(lambda: [entry.unlink() for entry in disk.iterdir()])
        return disk
    folder = Path(tempfile.mkdtemp(prefix="vantorel-small-disk-"))
    test.addCleanup(os.rmdir, folder)
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={kilobytes}k", "tmpfs", str(folder)],
                            capture_output=True, text=True)
    if result.returncode != 0:
        test.skipTest(f"cannot mount a small file system here: {result.stderr.strip()}")
    test.addCleanup(subprocess.run, ["umount", str(folder)], check=True)
    return folder


class FullDiskTest(VantorelTestCase):
    """A log on a small file system with one page (4 KB) left, which the rows fill after about a
    hundred frames; the summary then finds no room at all. The run goes on until the disk is full
    and is then ended with Escape, so the test does not depend on the frame rate. Wine reaches the
    file system as drive Z:, its view of the whole Unix tree."""

    PAGE = 4096

    def run_until_the_disk_is_full(self, debug, seconds=None):
        disk = mount_small_disk(self, 16)
        (disk / "filler").write_bytes(bytes(12 * 1024))
        free = os.statvfs(disk)
        self.assertEqual(free.f_bavail * free.f_frsize, self.PAGE)
        log = "Z:" + str(disk / "frames.csv").replace("/", "\\")
        config = {"display": dict(BORDERLESS_800_600["display"]), "game": {"Debug": int(debug)}}
        timed = ["--seconds", str(seconds)] if seconds else []
        program = self.start_program(config=config, args=["--frame-log", log, *timed], message_boxes=True)
        window = self.find_main_window()
        wait_for_first_frame(self, window)
        # The write that meets the full disk puts in what fits: the file then holds the whole page.
        csv_file = disk / "frames.csv"
        wait_until(lambda: csv_file.exists() and csv_file.stat().st_size == self.PAGE, scaled(120),
                   "the log to fill the disk")
        self.assertTrue(program.is_running(), "a full disk must not end the run")
        if not seconds:
            self.move_pointer_into(window)
            self.key("Escape")
        return program, disk, log

    def expected_problems(self, log, separator="\n"):
        """The report: the rows' failure, then the summary's. Whether the full disk is met by a
        write or by the flush that follows depends on how much text the stream had buffered. The
        reason is the C runtime's: the write that fills the disk is a short one, for which Wine's
        runtime gave "Invalid argument" here; the summary's first write finds no room at all and
        gets the disk-full error."""
        step = "(a write|writing out the buffered text) failed"
        return re.compile(
            re.escape(f'Unable to write the frame log "{log}": ') + step + r" \([^)]+\)\." +
            separator + re.escape("The file lacks rows from there on; the run itself went on.") + separator * 2 +
            re.escape(f'Unable to write the frame log summary "{log}.summary.txt": ') + step +
            re.escape(" (No space left on device)."))

    def test_a_disk_that_fills_during_the_run_is_reported_in_a_box_at_the_end(self):
        program, disk, log = self.run_until_the_disk_is_full(debug=False)
        text = program.wait_for_message_box(scaled(60))
        # Wine's trace cuts a long text after about two hundred characters: the box is matched
        # as far as the trace shows it (the console test below sees the whole report).
        full = self.expected_problems(log).pattern
        shown = full[:full.index(re.escape("Unable to write the frame log summary"))]
        self.assertRegex(text, "^" + shown + re.escape("Unable to write the frame log summ"))
        program.close_message_box()
        self.assertEqual(program.wait_for_exit(scaled(30)), 0)
        self.assertEqual(program.message_boxes, [text])
        # What reached the disk is the header and the first rows.
        written = (disk / "frames.csv").read_text(encoding="ascii")
        self.assertTrue(written.startswith(HEADER + "\n0,"), written[:200])

    def test_with_debug_on_the_failure_goes_to_the_console(self):
        program, _, log = self.run_until_the_disk_is_full(debug=True)
        self.assertEqual(program.wait_for_exit(scaled(60)), 0)
        self.assertEqual(program.message_boxes, [])
        console = program.console_text
        self.assertRegex(console.replace("\n", ""), self.expected_problems(log, separator=""))
        # The summary itself still reaches the console, with the note that the file is incomplete.
        self.assertIn("Frame log: the file could not be written in full.", console)

    def test_a_timed_run_on_a_full_disk_ends_by_itself_and_reports_on_standard_error(self):
        # Nobody clicks: the run ends at its length, with no box, and both failures are on
        # standard error.
        program, _, log = self.run_until_the_disk_is_full(debug=False, seconds=8)
        self.assertEqual(program.wait_for_exit(scaled(60)), 0)
        self.assertEqual(program.message_boxes, [])
        stderr = "".join(line + "\n" for line in program.stderr_text.replace("\r\n", "\n").split("\n")
                         if "trace:" not in line)
        self.assertRegex(stderr, self.expected_problems(log))

    def test_a_timed_run_writes_the_logs_failure_into_its_summary_when_room_comes_back(self):
        # The disk fills during the run and has room again before its end: the summary file,
        # which nobody's click waits for, names what went wrong with the log.
        program, disk, log = self.run_until_the_disk_is_full(debug=False, seconds=8)
        (disk / "filler").unlink()
        self.assertEqual(program.wait_for_exit(scaled(60)), 0)
        self.assertEqual(program.message_boxes, [])
        summary = (disk / "frames.csv.summary.txt").read_text(encoding="utf-8")
        self.assertIn("Frame log: the file could not be written in full.\n", summary)
        self.assertRegex(summary, re.escape(f'Unable to write the frame log "{log}": ') +
                         r"(a write|writing out the buffered text) failed \([^)]+\)\.\n" +
                         re.escape("The file lacks rows from there on; the run itself went on.") + "\n$")
        self.assertNotIn("summary", summary[summary.index("Unable to write"):])
        # Standard error has the same report.
        self.assertIn(f'Unable to write the frame log "{log}": ', program.stderr_text)

if __name__ == "__main__":
    unittest.main()
