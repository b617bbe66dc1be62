"""End-to-end tests of frame pacing, run against the real Vantorel.exe under Wine: with
MaxFrameRate=60 the frame log's frames last about 16.7 ms, the program uses less processor time
than without the cap, and the overlay shows the cap's marker where the uncapped run shows none;
as shipped (LowLatency on) the frames wait at their gate, which the overlay and the summary name.

Processor time is read from /proc/<pid>/stat of the program's own process, which holds Wine's
Direct3D threads and llvmpipe's as well.
"""

import re
import statistics
import time
import unittest

from test_frame_log import HEADER, read_log
from test_scene import BORDERLESS_800_600, HEIGHT, WIDTH, wait_for_first_frame
from vantorel_e2e import (VantorelTestCase, also_on_dxvk, capture_window_timed, on_dxvk, save_png, scaled,
                          wait_until)

# The measurement ends 4.5 s after the first frame is seen; the rest is room for a slow start
# and for a loaded machine's late first sight of the frame.
RUN_SECONDS = 8
SETTLE_SECONDS = 1.5
MEASURE_SECONDS = 3.0
CAP = 60
# Where the markers stand: beside the CPU line and the RAM line, from the window's bottom-right corner.
MARKER_AREA = (WIDTH - 140, HEIGHT - 78, 125, 12)
SECOND_MARKER_AREA = (WIDTH - 140, HEIGHT - 64, 125, 12)
# The gate each Direct3D 11 offers: Wine's own DXGI has no frame-latency waitable object, DXVK has.
GATES = {"wine": "event query", "dxvk": "frame-latency waitable"}
# The chain each implementation ends up with as shipped (VSync off): Wine's own DXGI refuses
# IDXGISwapChain2, so the chain with the waitable and the tearing flag is given up for a plain one.
SWAP_CHAINS = {"wine": "Swap chain: flip model, no frame-latency waitable, no tearing\n",
               "dxvk": "Swap chain: flip model, frame-latency waitable, tearing allowed\n"}
WHITE = (255, 255, 255)


def with_display(**keys):
    return {"display": {**BORDERLESS_800_600["display"], **keys}}


class FramePacingTest(VantorelTestCase):

    def timed_run(self, config, name, one_core=True):
        """Runs the program for RUN_SECONDS with a frame log; returns the share of a core it used
        while it ran settled, its log's rows, its summary and a screenshot taken meanwhile."""
        self.move_pointer(WIDTH // 2, HEIGHT // 2)
        program = self.start_program(config=config, args=["--frame-log", "frames.csv", "--seconds", str(RUN_SECONDS)],
                                     one_core=one_core)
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
        capped, capped_rows, capped_summary, capped_image = self.timed_run(
            with_display(MaxFrameRate=CAP, LowLatency=0), "capped")
        free, free_rows, free_summary, free_image = self.timed_run(with_display(LowLatency=0), "uncapped")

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
        # LowLatency=0 is the blt-model chain, which never tears.
        self.assertIn("Swap chain: blt model, no tearing\n", free_summary)
        # The marker's white text is there with the cap, and nothing white stands there without it.
        self.assertGreater(capped_image.crop(*MARKER_AREA).count(WHITE), 10, "no pacing marker on the overlay")
        self.assertEqual(free_image.crop(*MARKER_AREA).count(WHITE), 0, "a pacing marker without pacing")

    @also_on_dxvk
    def test_as_shipped_every_frame_waits_at_its_gate(self):
        # Wine's and Mesa's own threads, as a user runs: with the tests' one-core settings the driver
        # works inside Present, nothing is ever queued, and a gate that never waits would pass.
        _, rows, summary, image = self.timed_run(with_display(), "low-latency", one_core=False)
        self.assertGreater(len(rows), RUN_SECONDS * 10)
        self.assertTrue(all(r["paced"] is not None and r["paced"] <= r["frame_ms"] + 0.002 for r in rows))
        gate = GATES["dxvk" if on_dxvk() else "wine"]
        match = re.search(r"Frame pacing: LowLatency=1 \(gate: (.+); held (\d+) of (\d+) frames, (\d+) timed out\), "
                          r"MaxFrameRate=0 \(no cap\)\n", summary)
        self.assertIsNotNone(match, summary)
        self.assertEqual(match.group(1), gate)
        self.assertIn(SWAP_CHAINS["dxvk" if on_dxvk() else "wine"], summary)
        held, gated, timed_out = int(match.group(2)), int(match.group(3)), int(match.group(4))
        # Every frame met the gate and each gate opened within its limit, and most frames were held
        # back: the loop runs ahead of the driver unless it is held. Behind the event query that is
        # the gate's own hold. Behind the frame-latency waitable the late start sleeps after the
        # gate for about as long as Present would wait, so the next gate is often open at its first
        # look: there the hold is shared between the gate, which must still hold some frames, and
        # the late start, and the frame's paced_ms, which holds both, shows it.
        self.assertEqual(gated, len(rows))
        self.assertEqual(timed_out, 0, summary)
        if gate == GATES["wine"]:
            self.assertGreater(held, gated // 2, summary)
        else:
            self.assertGreater(held, 0, summary)
        self.assertGreater(sum(1 for r in rows if r["paced"] > 0.05), len(rows) // 2)
        self.assertGreater(image.crop(*MARKER_AREA).count(WHITE), 10, "no pacing marker on the overlay")
        self.assertEqual(image.crop(*SECOND_MARKER_AREA).count(WHITE), 0, "a cap marker without a cap")


if __name__ == "__main__":
    unittest.main()
