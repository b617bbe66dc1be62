"""End-to-end tests of a minimised Vantorel.exe under Wine: while the window is minimised the
program waits for messages instead of drawing, so it uses next to no processor time; restored, it
draws again at once; closed while minimised, it ends as usual.

The window is minimised, restored and closed from another process under the same prefix, as the
taskbar would (the test-only window_tool.exe). Processor time is read from /proc/<pid>/stat of
the program's own process; whether it draws, from its frame log (--frame-log), which gains a row
for every presented frame whatever else keeps the machine busy.
"""

import time
import unittest

from test_frame_log import read_log
from test_scene import (BORDERLESS_800_600, CLEAR, HEIGHT, PLAYER_Z, WHITE, WIDTH, project,
                        wait_for_first_frame)
from vantorel_e2e import VantorelTestCase, capture_window_timed, color_near, scaled, wait_until

MEASURE_SECONDS = 4.0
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

    def assert_scene_drawn(self, window):
        """The clear colour in a corner and the player box in white: the scene of the start-up view."""
        image, _ = capture_window_timed(self.env, window)
        self.assertTrue(color_near(image.pixel(2, 2), CLEAR), image.pixel(2, 2))
        x, y = project((0, 0.3, PLAYER_Z - 0.15))
        self.assertEqual(image.pixel(int(x), int(y)), WHITE)
        return image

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
        self.assertGreater(self.busy_share(program, pid)[1], 0, "no frames after the restore")
        self.assertEqual(self.quit_with_escape(restored), 0)

    def test_closing_the_minimised_window_ends_the_program_with_0(self):
        program, _, _ = self.start_scene()
        self.run_window_tool("minimize")
        self.assertEqual(self.run_window_tool("describe")["iconic"], "1")
        time.sleep(1.0)
        self.run_window_tool("close")
        self.assertEqual(program.wait_for_exit(), 0)


if __name__ == "__main__":
    unittest.main()
