"""End-to-end tests of a minimised Vantorel.exe under Wine: while the window is minimised the
program waits for messages instead of drawing, so it uses next to no processor time; restored, it
draws again at once; closed while minimised, it ends as usual. The wait is no frame: the frame log
names it apart, no frame after it is long, and the scene after it is the one before.

Every test here runs on DXVK too, whose swap chain gives the frame-latency waitable: a semaphore
that each Present releases once. A loop that waited on it on a pass that presents nothing (while
minimised) would find it empty on the next pass and wait out the gate's whole limit, a second,
before it reads its messages; the summary counts such waits apart ("N timed out"), and each test
here requires none.

The window is minimised, restored and closed from another process under the same prefix, as the
taskbar would (the test-only window_tool.exe). Processor time is read from /proc/<pid>/stat of
the program's own process; whether it draws, from its frame log (--frame-log), which gains a row
for every presented frame whatever else keeps the machine busy.
"""

import re
import time
import unittest

from test_frame_log import read_log
from test_scene import (BORDERLESS_800_600, CLEAR, HEIGHT, PLAYER_Z, SETTLE_SECONDS, TURNING_BOX_HEIGHT,
                        WHITE, WIDTH, project, wait_for_first_frame)
from vantorel_e2e import VantorelTestCase, also_on_dxvk, capture_window_timed, color_near, save_png, scaled, wait_until

# Long enough for the processor-time counter's 10 ms ticks to tell a drawing program (about a
# whole core) from a waiting one (a few hundredths).
MEASURE_SECONDS = 2.0
MINIMISED_SECONDS = 5.0
# What changes from frame to frame whatever the camera does: the box turning above the origin and
# the performance overlay in the bottom-right corner (x, y, width, height in window pixels).
_BOX_TOP = int(project((0, TURNING_BOX_HEIGHT + 0.35, 0))[1])
_BOX_BOTTOM = int(project((0, TURNING_BOX_HEIGHT - 0.35, 0))[1]) + 1
CHANGING_AREAS = [(WIDTH // 2 - 70, _BOX_TOP, 140, _BOX_BOTTOM - _BOX_TOP), (WIDTH - 280, HEIGHT - 250, 280, 250)]
# Drawing as fast as it can, the program keeps as much of a core busy as the machine gives it; a
# program waiting for messages wakes only for the odd message from Wine.
MINIMISED_SHARE_LIMIT = 0.2
# The log's writer thread writes rows ten times a second: after this, every frame so far is in.
LOG_FLUSH_SECONDS = 0.5


class MinimisedWindowTest(VantorelTestCase):

    def start_scene(self):
        self.move_pointer(WIDTH // 2, HEIGHT // 2)
        program = self.start_program(config=BORDERLESS_800_600, args=["--frame-log", "frames.csv"])
        window = self.find_main_window()
        wait_for_first_frame(self, window)
        pid = wait_until(program.windows_process_id, scaled(10), "the program's own process")
        return program, window, pid

    def busy_share(self, program, pid) -> tuple[float, int]:
        """The share of one core the program used over MEASURE_SECONDS, and how many frames it
        presented meanwhile (by its frame log)."""
        log = program.folder / "frames.csv"
        time.sleep(LOG_FLUSH_SECONDS)
        frames_before, before, started = len(read_log(log)[1]), program.cpu_seconds(pid), time.monotonic()
        time.sleep(MEASURE_SECONDS)
        share = (program.cpu_seconds(pid) - before) / (time.monotonic() - started)
        time.sleep(LOG_FLUSH_SECONDS)
        return share, len(read_log(log)[1]) - frames_before

    def frames_over(self, program, seconds: float) -> int:
        """How many frames the program presented over the given seconds, by its frame log."""
        log = program.folder / "frames.csv"
        time.sleep(LOG_FLUSH_SECONDS)
        before = len(read_log(log)[1])
        time.sleep(seconds + LOG_FLUSH_SECONDS)
        return len(read_log(log)[1]) - before

    def assert_no_gate_timed_out(self, program):
        """The summary's pacing line: every frame's gate opened within its limit."""
        summary = (program.folder / "frames.csv.summary.txt").read_text(encoding="ascii")
        match = re.search(r"Frame pacing: LowLatency=1 \(.+, (\d+) timed out\)", summary)
        self.assertIsNotNone(match, summary)
        self.assertEqual(match.group(1), "0", summary)

    def assert_scene_drawn(self, window):
        """The clear colour in a corner and the player box in white: the scene of the start-up view."""
        image, _ = capture_window_timed(self.env, window)
        self.assertTrue(color_near(image.pixel(2, 2), CLEAR), image.pixel(2, 2))
        x, y = project((0, 0.3, PLAYER_Z - 0.15))
        self.assertEqual(image.pixel(int(x), int(y)), WHITE)
        return image

    @also_on_dxvk
    def test_minimised_window_stops_drawing_and_draws_again_when_restored(self):
        program, window, pid = self.start_scene()
        normal, frames = self.busy_share(program, pid)
        self.assertGreater(frames, 0, "the program presented no frame while drawing")

        self.run_window_tool("minimize")
        self.assertEqual(self.run_window_tool("describe")["iconic"], "1")
        time.sleep(0.5)
        minimised, frames_minimised = self.busy_share(program, pid)
        print(f"\nprocessor share: drawing {normal:.2f} ({frames} frames), "
              f"minimised {minimised:.2f} ({frames_minimised} frames)")
        self.assertEqual(frames_minimised, 0, "the program drew while minimised")
        self.assertLess(minimised, MINIMISED_SHARE_LIMIT * normal)
        self.assertTrue(program.is_running())

        self.run_window_tool("restore")
        self.assertEqual(self.run_window_tool("describe")["iconic"], "0")
        restored = self.find_main_window()
        self.assertEqual((restored.x, restored.y, restored.width, restored.height), (0, 0, WIDTH, HEIGHT))
        wait_for_first_frame(self, restored, timeout=10)
        first = self.assert_scene_drawn(restored)
        self.screenshot("restored", restored)
        # Frames follow one another again: the turning box moves between two screenshots.
        wait_until(lambda: capture_window_timed(self.env, restored)[0].rgb != first.rgb, scaled(5),
                   "a new frame after the restore")
        self.assertGreater(self.frames_over(program, 0.5), 0, "no frames after the restore")
        self.assertEqual(self.quit_with_escape(restored), 0)
        self.assert_no_gate_timed_out(program)

    @also_on_dxvk
    def test_a_timed_run_minimised_and_never_restored_ends_on_time(self):
        """--seconds counts wall time from the first frame, waits included: minimised at 2 s and
        left so, a 6-second run ends by itself about 6 s after its first frame, with its log and a
        summary that counts every frame it presented."""
        run_seconds, minimise_at = 6, 2.0
        self.move_pointer(WIDTH // 2, HEIGHT // 2)
        program = self.start_program(config=BORDERLESS_800_600,
                                     args=["--frame-log", "frames.csv", "--seconds", str(run_seconds)])
        window = self.find_main_window()
        wait_for_first_frame(self, window)
        first_seen = time.monotonic()
        time.sleep(max(0.0, minimise_at - (time.monotonic() - first_seen)))
        self.run_window_tool("minimize")
        self.assertEqual(self.run_window_tool("describe")["iconic"], "1")
        # Never restored: the run must end by itself, a few seconds after its end at most.
        self.assertEqual(program.wait_for_exit(scaled(run_seconds + 15)), 0)
        ended = time.monotonic() - first_seen

        header, rows = read_log(program.folder / "frames.csv")
        self.artifacts.mkdir(parents=True, exist_ok=True)
        for name in ("frames.csv", "frames.csv.summary.txt"):
            (self.artifacts / name).write_bytes((program.folder / name).read_bytes())
        print(f"\nended {ended:.1f} s after the first frame was seen; {len(rows)} frames; "
              f"last time_s {rows[-1]['time_s']:.3f}")
        # The first frame was seen a little after it started; the run's end is measured from there.
        self.assertLess(ended, run_seconds + scaled(3))
        # The frame that took the quit message ends the log, after the run's length, and after the
        # long wait; nothing was drawn during it. The run counts from the main loop's start and the
        # log from the first frame's, a little later: the quit frame, which wakes from the wait
        # at the run's end and draws nothing, may end that little before the length in the log's
        # time (once 40 microseconds: 5.99996 s of a 6-second run).
        self.assertGreaterEqual(rows[-1]["time_s"], run_seconds - 0.01)
        self.assertLess(rows[-1]["time_s"], run_seconds + 1.0)
        waits = [r for r in rows if r["waited"] is not None and r["waited"] >= 1000]
        self.assertEqual(len(waits), 1, [r for r in rows if r["waited"] is not None])
        self.assertEqual(waits[0]["frame"], rows[-1]["frame"])
        summary = (program.folder / "frames.csv.summary.txt").read_text(encoding="ascii")
        self.assertTrue(summary.startswith(f"Frame log: {len(rows)} frames in "), summary)
        self.assert_no_gate_timed_out(program)

    @also_on_dxvk
    def test_five_seconds_minimised_are_a_wait_in_the_log_and_leave_the_scene_as_it_was(self):
        self.move_pointer(WIDTH // 2, HEIGHT // 2)
        # The raw-input trace shows any motion Wine itself sends while restoring.
        program = self.start_program(config=BORDERLESS_800_600, args=["--frame-log", "frames.csv"],
                                     trace=["rawinput"])
        window = self.find_main_window()
        wait_for_first_frame(self, window)
        time.sleep(SETTLE_SECONDS + 1.0)  # the camera has glided to its goals
        before, _ = capture_window_timed(self.env, window)
        save_png(before, self.artifacts / "before-minimising.png")

        self.run_window_tool("minimize")
        self.assertEqual(self.run_window_tool("describe")["iconic"], "1")
        time.sleep(MINIMISED_SECONDS)
        self.run_window_tool("restore")
        restored = self.find_main_window()
        wait_for_first_frame(self, restored, timeout=10)
        time.sleep(SETTLE_SECONDS)
        after, _ = capture_window_timed(self.env, restored)
        save_png(after, self.artifacts / "after-restoring.png")
        self.assertEqual(self.quit_with_escape(restored), 0)

        _, rows = read_log(program.folder / "frames.csv")
        self.artifacts.mkdir(parents=True, exist_ok=True)
        (self.artifacts / "frames.csv").write_bytes((program.folder / "frames.csv").read_bytes())
        waits = [r for r in rows if r["waited"] is not None]
        print(f"\n{len(rows)} frames; waits (ms): {[r['waited'] for r in waits]}; longest frame "
              f"{max(r['frame_ms'] for r in rows):.1f} ms; inputs of the frame after the long wait: "
              f"{[r['inputs'] for r in waits if r['waited'] >= 1000]}")
        # The minimised time is one wait, named in the row of the first frame after it.
        long_waits = [r for r in waits if r["waited"] >= 1000]
        self.assertEqual(len(long_waits), 1, waits)
        self.assertGreaterEqual(long_waits[0]["waited"], MINIMISED_SECONDS * 1000)
        self.assertLess(long_waits[0]["waited"], (MINIMISED_SECONDS + 10) * 1000)
        # Once the program has drawn its first ordinary frame (the first frames put the graphics to
        # their first use, which takes seconds under llvmpipe on a busy machine), no frame lasts a
        # second, the one after the wait included; the frames with the waits add up to the run.
        first_ordinary = next(i for i, r in enumerate(rows) if r["frame_ms"] < 1000)
        self.assertLess(first_ordinary, rows.index(long_waits[0]))
        print(f"start-up frames of a second or more: {[r['frame_ms'] for r in rows[:first_ordinary]]}")
        later = rows[first_ordinary:]
        self.assertLess(max(r["frame_ms"] for r in later), 1000, [r for r in later if r["frame_ms"] >= 1000])
        total = sum(r["frame_ms"] + (r["waited"] or 0) for r in rows)
        self.assertAlmostEqual(total, rows[-1]["time_s"] * 1000, delta=0.002 * len(rows))
        # The summary's frame times hold no wait either.
        summary = (program.folder / "frames.csv.summary.txt").read_text(encoding="ascii")
        seconds = float(summary.split(" frames in ")[1].split(" s,")[0])
        self.assertLess(seconds, rows[-1]["time_s"] - MINIMISED_SECONDS, summary)
        # Nor does the frame after it hold a gate's time-out (its paced_ms is part of its frame_ms).
        self.assert_no_gate_timed_out(program)

        # With the mouse still, the scene after restoring is the one before minimising.
        differing = self.differing_pixels(before, after)
        self.assertEqual(differing, [], f"{len(differing)} pixels differ outside the changing areas")

    @staticmethod
    def differing_pixels(first, second):
        """(x, y) of the pixels that differ between two window pictures, outside CHANGING_AREAS."""
        def changing(x, y):
            return any(left <= x < left + width and top <= y < top + height
                       for left, top, width, height in CHANGING_AREAS)
        return [(x, y) for y in range(first.height) for x in range(first.width)
                if not changing(x, y) and first.pixel(x, y) != second.pixel(x, y)]

    @also_on_dxvk
    def test_closing_the_minimised_window_ends_the_program_with_0(self):
        program, _, _ = self.start_scene()
        self.run_window_tool("minimize")
        self.assertEqual(self.run_window_tool("describe")["iconic"], "1")
        time.sleep(1.0)
        self.run_window_tool("close")
        self.assertEqual(program.wait_for_exit(), 0)
        self.assert_no_gate_timed_out(program)


if __name__ == "__main__":
    unittest.main()
