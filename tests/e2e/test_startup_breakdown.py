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
# The console's start-up lines, in the order start-up writes them.
CONSOLE_ORDER = [
    "---> START OF DEBUG CONSOLE <---",
    "Enumerating hardware... ",
    "Initializing D3D11... done",
    "Initializing RID objects... done",
    "Loading shaders... done",
    "Loading fonts... done",
    "Loading starting graphics... done",
    "Entering main loop...",
]


class StartupBreakdownTest(VantorelTestCase):

    def test_summary_names_the_time_to_the_first_frame_and_each_stage_share(self):
        config = {**BORDERLESS_800_600, "game": {"Debug": 1}}
        launched = time.monotonic()
        program = self.start_program(config=config, args=["--frame-log", "frames.csv", "--seconds", "0.5"])
        self.assertEqual(program.wait_for_exit(scaled(90)), 0)
        wall_ms = (time.monotonic() - launched) * 1000

        summary = (program.folder / "frames.csv.summary.txt").read_text(encoding="ascii")
        match = BREAKDOWN_LINE.search(summary)
        self.assertIsNotNone(match, summary)
        total, *shares = (int(value) for value in match.groups())
        # Every share is rounded on its own: the sum may miss the total by half a millisecond each.
        self.assertLessEqual(abs(sum(shares) - total), (len(shares) + 1) / 2, match.group(0))
        # The graphics stages and the first frame cannot take no time at all, and the whole lies
        # within the run as the test saw it from outside.
        named = dict(zip(STAGES + ["first frame"], shares))
        for stage in ("hardware", "device", "first frame"):
            self.assertGreater(named[stage], 0, match.group(0))
        self.assertLess(total, wall_ms)
        # The same line reaches the console with the rest of the summary.
        self.assertIn(match.group(0), program.console_text.replace("\n", ""))

        # The breakdown adds no line to start-up: the console's lines keep their order.
        text = program.console_text
        positions = [text.find(line) for line in CONSOLE_ORDER]
        self.assertNotIn(-1, positions, text)
        self.assertEqual(positions, sorted(positions), text)


if __name__ == "__main__":
    unittest.main()
