"""End-to-end tests of the performance overlay and of the console's frame-rate line, run against the
real Vantorel.exe under Wine: the line carries the process's share of the machine, as /proc sees
it from outside; the overlay's text, bars, graph and outlines stand in the bottom-right corner in
their colours, and the frames drawn after the text still show the scene and the panels as they
should.

The window is borderless, 800 x 600 at (0, 0), so window pixels are back-buffer pixels; text
positions are given from the window's top-left corner, shapes in screen space.
"""

import os
import re
import statistics
import time
import unittest

from test_panels import PALETTE, POINTS as PANEL_POINTS
from test_scene import BORDERLESS_800_600, CLEAR, HEIGHT, WIDTH, project, wait_for_first_frame
from vantorel_e2e import (VantorelTestCase, capture_window_timed, classify_color, color_near,
                          matching_pixels, save_png, scaled, screen_to_pixel, unorm8, wait_until)

W, H = WIDTH, HEIGHT
OX, OY = W / 2, -H / 2  # the overlay's origin: the bottom-right corner in screen space

FRAME_COLOR = unorm8(0.0, 0.73, 0.73)  # outlines and ticks
PINK = unorm8(1.0, 0.06, 0.6)  # CPU graph and bar
# Translucent black (alpha 0.2) over the clear colour.
SHADE = tuple(round(c * 0.8) for c in CLEAR)

# Text lines: (name, left x, top y) in window pixels from the top-left corner.
TEXT_LINES = [("FPS", W - 260, H - 200), ("Max", W - 125, H - 200), ("CPU usage", W - 260, H - 78),
              ("RAM usage", W - 260, H - 64), ("Alloc.", W - 260, H - 50)]
TEXT_HEIGHT = 12  # the Courier face at size 10, ascenders to descenders

# The three framed areas: (name, bottom y above OY, height), all 200 wide from OX - 260.
FRAMED_AREAS = [("frame-rate bar", 174, 10), ("CPU graph", 98, 54), ("CPU bar", 83, 10)]

# "%f FPS (%d) %d": frame rate, frames in the current second, CPU usage.
FRAME_RATE_TEXT = re.compile(r"(-?\d+\.\d{6}) FPS \((\d+)\) (-?\d+)")
MEASURING_PERIOD = 0.2  # the program's CPU monitor measures at most this often


# How far, in percentage points, the console's mean usage over a second may lie from the share
# measured from outside over the same stretch: a few points plus a share of it. Seen here at load
# averages of 3 to 4: within 2 points at shares of 16 to 35 %.
def usage_tolerance(share):
    return 4 + 0.15 * share


def ink(color):
    """White text pixels, their anti-aliased edges left out."""
    return min(color) >= 200


def window_pixel(x, y):
    """Window pixel of a screen-space point."""
    return screen_to_pixel(W, H, x, y)


class OverlayTest(VantorelTestCase):

    def test_console_frame_rate_line_carries_the_process_share_of_the_machine(self):
        self.move_pointer(W // 2, H // 2)
        program = self.start_program(config={**BORDERLESS_800_600, "game": {"Debug": 1}})
        self.find_main_window()
        program.wait_for_console(FRAME_RATE_TEXT)
        pid = wait_until(program.windows_process_id, scaled(10), "the program's own process")

        # The program keeps a core busy, so its measured share soon rises above 0.
        def usages(text):
            return [int(m.group(3)) for m in FRAME_RATE_TEXT.finditer(text)]

        wait_until(lambda: any(u > 0 for u in usages(program.console_stream)), scaled(30),
                   "a CPU usage above 0 on the console")

        # The figure is the process's share of all processors together. Over the same seconds,
        # the process's own processor time from outside (/proc, every thread of the Wine process,
        # which is the Windows process) divided by the time that passed on all the machine's
        # cores must say the same: readers swapped (100, the clamp of the machine's time over the
        # process's) or a share of one core (twice the figure on two cores) do not. (The main
        # thread's time in place of the process's would pass here, where the tests keep Wine's
        # and llvmpipe's work on that thread; the Windows test of the readers catches it.) The
        # program measures every 200 ms and prints its last measurement every 50 ms: the texts
        # printed over a second carry the measurements of that second and of up to 200 ms before
        # it, the stretch measured from outside.
        cores = os.cpu_count()
        seconds = []
        for _ in range(3):
            cpu_before, before = program.cpu_seconds(pid), time.monotonic()
            time.sleep(MEASURING_PERIOD)
            start = len(program.console_stream)
            time.sleep(1.0)
            cpu_after, after = program.cpu_seconds(pid), time.monotonic()
            # The first and last texts of the stretch may be cut.
            shown = usages(program.console_stream[start:])[1:-1]
            self.assertGreater(len(shown), 5, "too few frame-rate texts in a second")
            outside = 100 * (cpu_after - cpu_before) / ((after - before) * cores)
            seconds.append((statistics.mean(shown), outside))
        print(f"\nconsole's mean usage against the share seen from outside, per second: {seconds}")
        for shown, outside in seconds:
            self.assertAlmostEqual(shown, outside, delta=usage_tolerance(outside), msg=f"per second: {seconds}")

        # Each rewrite blanks the line before its new text, and a reading can fall between the
        # two: the screen is read again until its last line shows a whole text.
        wait_until(lambda: re.fullmatch(FRAME_RATE_TEXT, program.console_lines()[-1]), scaled(5),
                   "the frame-rate line as it stands (the console is kept with the test's artifacts)")

    def test_overlay_in_the_bottom_right_corner_and_frames_after_text_still_right(self):
        self.move_pointer(W // 2, H // 2)
        self.start_program(config=BORDERLESS_800_600)
        window = self.find_main_window()
        wait_for_first_frame(self, window)

        # The frame-rate bar is empty while no frame of the current second has been counted, and
        # the CPU bar is only 0.055 pixel long until the monitor's second measurement (200 ms
        # after the first): take screenshots until one shows the first pixel of both (frames here
        # can be slow).
        bar_start = window_pixel(OX - 260 + 0.5, OY + 179)
        cpu_bar_start = window_pixel(OX - 259.5, OY + 88)
        deadline = time.monotonic() + scaled(20)
        while True:
            image, _ = capture_window_timed(self.env, window)
            r, g, b = image.pixel(*bar_start)
            frame_bar_shown = b <= 3 and abs(r + g - 255) <= 4
            if (frame_bar_shown and color_near(image.pixel(*cpu_bar_start), PINK)) \
                    or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        save_png(image, self.artifacts / "overlay.png")
        # Red fading to green with the frame count: blue 0, red and green adding up to 255.
        self.assertTrue(b <= 3 and abs(r + g - 255) <= 4, f"frame-rate bar start {(r, g, b)}")

        for name, left, top in TEXT_LINES:
            with self.subTest(text=name):
                width = 60 if name == "Max" else 100
                count = len(matching_pixels(image, left, top, width, TEXT_HEIGHT, ink))
                self.assertGreater(count, 25, f"no text at ({left}, {top})")
        # Nothing of the text spills above its first line.
        self.assertEqual(matching_pixels(image, W - 262, H - 230, 210, 26, ink), [], "text above the overlay")

        for name, bottom, height in FRAMED_AREAS:
            with self.subTest(outline=name):
                self.assert_outline(image, bottom, height)
        # The CPU graph: mostly shade, crossed by its pink line.
        x, y = window_pixel(OX - 259, OY + 151)
        interior = image.crop(x, y, 198, 52)  # inside the outline
        self.assertGreater(interior.count(SHADE, 2), 198 * 52 // 2, "CPU graph background")
        self.assertGreater(interior.count(PINK, 2), 60, "CPU graph line")
        # Once the monitor has a value, the CPU bar starts 2 pixels into its frame whatever it is.
        self.assertTrue(color_near(image.pixel(*cpu_bar_start), PINK), image.pixel(*cpu_bar_start))

        # Frames drawn after the text (its drawing leaves its own pipeline state bound) still show
        # the clear colour, the scene and the panels.
        time.sleep(1.0)
        later = self.screenshot("later-frame", window)
        for point in [(60, 60), (400, 120), (150, 300)]:
            self.assertTrue(color_near(later.pixel(*point), CLEAR), f"clear colour at {point}")
        x, y = project((0.08, 0.3, -3.15))
        self.assertEqual(later.pixel(int(x), int(y)), (255, 255, 255), "the player box")
        panels = {}
        for name, (point, colour) in PANEL_POINTS.items():
            x, y = screen_to_pixel(W, H, *point)
            if 0 <= x < W and 0 <= y < H:
                panels[name] = (classify_color(later.pixel(x, y), PALETTE), classify_color(colour, PALETTE))
        self.assertGreater(len(panels), 20)
        wrong = {name: seen_expected for name, seen_expected in panels.items()
                 if seen_expected[0] != seen_expected[1]}
        self.assertEqual(wrong, {}, "panel elements (seen, expected) in a later frame")

    def assert_outline(self, image, bottom, height):
        """A 1-pixel OverlayFrame outline around the 200-wide area from OX - 260, OY + bottom."""
        left, right = OX - 260, OX - 60
        top_y, bottom_y = OY + bottom + height, OY + bottom

        def frame_near(x, y, dx, dy):
            px, py = window_pixel(x, y)
            found = matching_pixels(image, px - dx, py - dy, 2 * dx + 1, 2 * dy + 1,
                                    lambda c: color_near(c, FRAME_COLOR, 3))
            return bool(found)

        middle_x, middle_y = (left + right) / 2, (top_y + bottom_y) / 2
        self.assertTrue(frame_near(middle_x, top_y, 0, 1), "top edge")
        self.assertTrue(frame_near(middle_x, bottom_y, 0, 1), "bottom edge")
        self.assertTrue(frame_near(left, middle_y, 1, 0), "left edge")
        self.assertTrue(frame_near(right, middle_y, 1, 0), "right edge")


if __name__ == "__main__":
    unittest.main()
