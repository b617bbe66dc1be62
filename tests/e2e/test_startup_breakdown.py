"""End-to-end test of the start-up breakdown, run against the real Vantorel.exe under Wine: a timed
run with the frame log ends its summary with one line that names the time from the launch to the
first frame and every stage's share of it, and the debug console's start-up lines keep their order.
"""

import re
import time
import unittest

from test_scene import BORDERLESS_800_600
from vantorel_e2e import VantorelTestCase, scaled

STAGES = ["launch", "settings", "window", "hardware", "device", "input", "shaders", "fonts", "scene"]
BREAKDOWN_LINE = re.compile(
    r"^Start-up: (\d+) ms to the first frame: " + ", ".join(rf"{name} (\d+)" for name in STAGES)
    + r"; first frame (\d+) ms$", re.M)
# Every line the console shows from its opening to the main loop, in the order start-up writes
# them: each stage one line, its opening text, whatever figures it writes, then "done".
CONSOLE_LINES = [
    r"---> START OF DEBUG CONSOLE <---",
    r"Creating main window handle\.\.\. done",
    r"Enumerating hardware\.\.\. .*done",
    r"Initializing D3D11\.\.\. done",
    r"Initializing RID objects\.\.\. done",
    r"Loading shaders\.\.\. done",
    r"Loading fonts\.\.\. done",
    r"Loading starting graphics\.\.\. done",
    r"Entering main loop\.\.\.",
]
# --seconds counts from the main loop's start, which comes right after the last stage.
RUN_MS = 500


class StartupBreakdownTest(VantorelTestCase):

    def test_summary_names_the_time_to_the_first_frame_and_each_stage_share(self):
        config = {**BORDERLESS_800_600, "game": {"Debug": 1}}
        launched = time.monotonic()
        program = self.start_program(config=config,
                                     args=["--frame-log", "frames.csv", "--seconds", str(RUN_MS / 1000)])
        self.assertEqual(program.wait_for_exit(scaled(90)), 0)
        wall_ms = (time.monotonic() - launched) * 1000

        summary = (program.folder / "frames.csv.summary.txt").read_text(encoding="ascii")
        match = BREAKDOWN_LINE.search(summary)
        self.assertIsNotNone(match, summary)
        total, *shares = (int(value) for value in match.groups())
        # Every share is rounded on its own: the sum may miss the total by half a millisecond each.
        self.assertLessEqual(abs(sum(shares) - total), (len(shares) + 1) / 2, match.group(0))
        named = dict(zip(STAGES + ["first frame"], shares))
        # The graphics stages and the first frame cannot take no time at all.
        for stage in ("hardware", "device", "first frame"):
            self.assertGreater(named[stage], 0, match.group(0))
        # The first frame's share runs from the end of the last stage to the first Present, so it
        # holds the frame log's first frame (from the start of its work to its Present), by the
        # same counter: a share on another scale, or one that missed the first frame, is shorter.
        first_row = (program.folder / "frames.csv").read_text(encoding="ascii").splitlines()[1].split(",")
        self.assertEqual(first_row[0], "0")
        self.assertGreaterEqual(named["first frame"] + 1, float(first_row[2]), match.group(0))
        # Seen from outside, the run took the launch, start-up, then at least RUN_MS from the main
        # loop's start (right after the last stage) and at least the first frame: a total on a
        # larger scale, or counted from before the launch, leaves no room for that.
        before_the_loop = total - named["first frame"]
        self.assertLess(max(total, before_the_loop + RUN_MS), wall_ms, match.group(0))
        # The same line reaches the console with the rest of the summary.
        self.assertIn(match.group(0), program.console_text.replace("\n", ""))

        # The breakdown adds no line to start-up: the console shows exactly its start-up lines, in
        # their order, up to the main loop.
        lines = program.console_lines()
        self.assertIn("Entering main loop...", lines, program.console_text)
        startup = lines[:lines.index("Entering main loop...") + 1]
        self.assertEqual(len(startup), len(CONSOLE_LINES), program.console_text)
        for line, pattern in zip(startup, CONSOLE_LINES):
            self.assertRegex(line, f"^{pattern}$", program.console_text)


if __name__ == "__main__":
    unittest.main()
