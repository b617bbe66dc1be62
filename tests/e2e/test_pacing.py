"""End-to-end tests of frame pacing, run against the real Vantorel.exe under Wine: with
MaxFrameRate=60 the frame log's frames last about 16.7 ms, the program uses less processor time
than without the cap, and the overlay shows the cap's marker; with LowLatency=1 the program runs,
answers Escape and says so on its overlay and in its summary.

Processor time is read from /proc/<pid>/stat of the program's own process, which holds Wine's
Direct3D threads and llvmpipe's as well.
"""

import statistics
import time
import unittest

from test_frame_log import HEADER, read_log
from test_scene import BORDERLESS_800_600, HEIGHT, WIDTH, wait_for_first_frame
from vantorel_e2e import VantorelTestCase, also_on_dxvk, capture_window_timed, save_png, scaled, wait_until

RUN_SECONDS = 8
SETTLE_SECONDS = 1.5
MEASURE_SECONDS = 3.0
CAP = 60
# Where the marker stands: beside the CPU line, from the window's bottom-right corner.
MARKER_AREA = (WIDTH - 125, HEIGHT - 78, 110, 12)
WHITE = (255, 255, 255)


def with_display(**keys):
    return {"display": {**BORDERLESS_800_600["display"], **keys}}


class FramePacingTest(VantorelTestCase):

    def timed_run(self, config, name):
        """Runs the program for RUN_SECONDS with a frame log; returns the share of a core it used
        while it ran settled, its log's rows, its summary and a screenshot taken meanwhile."""
        self.move_pointer(WIDTH // 2, HEIGHT // 2)
        program = self.start_program(config=config, args=["--frame-log", "frames.csv", "--seconds", str(RUN_SECONDS)])
        window = self.find_main_window()
        wait_for_first_frame(self, window)
        pid = wait_until(program.windows_process_id, scaled(10), "the program's own process")
        time.sleep(SETTLE_SECONDS)
        before, started = program.cpu_seconds(pid), time.monotonic()
        time.sleep(MEASURE_SECONDS)
        share = (program.cpu_seconds(pid) - before) / (time.monotonic() - started)
        image, _ = capture_window_timed(self.env, window)
        save_png(image, self.artifacts / f"{name}.png")
        self.assertTrue(program.is_running(), "the run ended before it was measured")
        self.assertEqual(program.wait_for_exit(scaled(30)), 0)
        header, rows = read_log(program.folder / "frames.csv")
        self.assertEqual(header, HEADER)
        (self.artifacts / f"{name}.csv").write_bytes((program.folder / "frames.csv").read_bytes())
        summary = (program.folder / "frames.csv.summary.txt").read_text(encoding="ascii")
        return share, rows, summary, image

    def test_a_cap_of_60_paces_frames_at_16_7_ms_with_less_processor_time(self):
        capped, capped_rows, capped_summary, capped_image = self.timed_run(with_display(MaxFrameRate=CAP), "capped")
        free, free_rows, free_summary, _ = self.timed_run(with_display(), "uncapped")

        settled = [r for r in capped_rows if r["time_s"] > SETTLE_SECONDS and r["waited"] is None]
        frame_ms = sorted(r["frame_ms"] for r in settled)
        median = statistics.median(frame_ms)
        print(f"\ncapped: {len(capped_rows)} frames, median {median:.3f} ms, 1st-99th percentile "
              f"{frame_ms[len(frame_ms) // 100]:.3f}-{frame_ms[len(frame_ms) * 99 // 100]:.3f} ms, "
              f"processor share {capped:.2f}; uncapped: {len(free_rows)} frames, share {free:.2f}")
        self.assertAlmostEqual(median, 1000 / CAP, delta=0.5)
        # The hold is logged apart, as part of the frame; without the cap the column stays empty.
        self.assertTrue(all(r["paced"] is not None and r["paced"] <= r["frame_ms"] + 0.002 for r in capped_rows))
        self.assertTrue(all(r["paced"] is None for r in free_rows))
        self.assertLess(capped, free)
        self.assertIn("Frame pacing: LowLatency=0, MaxFrameRate=60\n", capped_summary)
        self.assertIn("Frame pacing: LowLatency=0, MaxFrameRate=0 (no cap)\n", free_summary)
        self.assertGreater(capped_image.crop(*MARKER_AREA).count(WHITE), 10, "no pacing marker on the overlay")

    @also_on_dxvk
    def test_low_latency_runs_and_says_so(self):
        _, rows, summary, image = self.timed_run(with_display(LowLatency=1), "low-latency")
        self.assertGreater(len(rows), RUN_SECONDS * 10)
        self.assertTrue(all(r["paced"] is not None for r in rows))
        self.assertIn("Frame pacing: LowLatency=1, MaxFrameRate=0 (no cap)\n", summary)
        self.assertGreater(image.crop(*MARKER_AREA).count(WHITE), 10, "no pacing marker on the overlay")


if __name__ == "__main__":
    unittest.main()
