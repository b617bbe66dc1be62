"""End-to-end tests of the 3D scene as the real Vantorel.exe draws it under Wine: what the start-up
camera shows, in which colours, and how fast the box above the origin turns.

The window is borderless, 800 x 600 at (0, 0), so its pixels are the back buffer's. The pointer is
put inside the window before the program starts: moving it there later is mouse motion, which
turns the camera, and a pointer outside the window is moved in when the program confines the
cursor, which Wine reports as motion too.
"""

import csv
import math
import shutil
import time
import unittest

from vantorel_e2e import (HarnessError, VantorelTestCase, capture_window_timed, color_near,
                          matching_pixels, save_png, scaled, unorm8, wait_until)

WIDTH, HEIGHT = 800, 600
BORDERLESS_800_600 = {"display": {"Borderless": 1, "WindowX": 0, "WindowY": 0,
                                  "WindowWidth": WIDTH, "WindowHeight": HEIGHT}}

CLEAR = unorm8(0.0, 0.2, 0.4)  # (0, 51, 102)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
# The turning box is coloured (2, 1, 1, 1) under a white tint; the 8-bit target clamps it to white.
TURNING_BOX = unorm8(2.0, 1.0, 1.0)

# The start-up view, once the player has reached its starting goal (0, 0, -3) and the camera has
# glided to its goals: the orbit (pitch and yaw a quarter turn, distance 1.2) puts the eye
# (1.2^2 + 1) x 1.2 behind the point 0.75 above the player, looking along +z with +y up.
ORBIT_DISTANCE = 1.2
PLAYER_Z = -3.0
EYE = (0.0, 0.75, PLAYER_Z - (ORBIT_DISTANCE ** 2 + 1) * ORBIT_DISTANCE)
FOCAL = 1 / math.tan(math.pi / 8)  # vertical field of view pi/4
SETTLE_SECONDS = 1.5  # both glides leave far less than a pixel after this

SPIN_RATE = math.pi / 2  # radians per second
TURNING_BOX_HALF = 0.15
TURNING_BOX_HEIGHT = 1.0


def window_shows(env, window, point, color):
    """True when a screenshot of the window shows color at point; False also when the screenshot
    fails, as it can while the program's window is still being set up."""
    try:
        image, _ = capture_window_timed(env, window)
    except HarnessError:
        return False
    return color_near(image.pixel(*point), color)


def wait_for_first_frame(test, window, corner=(2, 2), timeout=60):
    """Waits until the window shows the clear colour at a corner: the window is mapped before the
    graphics stages of start-up run, so its first screenshots can still be black."""
    wait_until(lambda: window_shows(test.env, window, corner, CLEAR), scaled(timeout), "the first frame")


def project(point, width=WIDTH, height=HEIGHT, eye=EYE):
    """Window pixel coordinates (floats) of a scene point seen from an eye looking along +z."""
    x, y, z = (p - e for p, e in zip(point, eye))
    scale = FOCAL * (height / 2) / z  # the aspect ratio cancels: x spans width/2 at x/z = aspect/f
    return width / 2 + x * scale, height / 2 - y * scale


def turning_box_extent(angle):
    """Left and right edges (window x) of the turning box's silhouette at a spin angle."""
    xs = []
    h = TURNING_BOX_HALF
    for x in (-h, h):
        for y in (TURNING_BOX_HEIGHT - h, TURNING_BOX_HEIGHT + h):
            for z in (-h, h):
                # The scene's rotation about +y in its left-handed frame.
                xr = x * math.cos(angle) + z * math.sin(angle)
                zr = -x * math.sin(angle) + z * math.cos(angle)
                xs.append(project((xr, y, zr))[0])
    return min(xs), max(xs)


def turning_box_columns(image):
    """Measured left edge and right edge (window x) of the white turning box, or None."""
    top = int(project((0, TURNING_BOX_HEIGHT + 0.25, 0))[1])
    bottom = int(project((0, TURNING_BOX_HEIGHT - 0.2, 0))[1])
    white = matching_pixels(image, WIDTH // 2 - 60, top, 120, bottom - top,
                            lambda c: color_near(c, TURNING_BOX, 12))
    if len(white) < 50:
        return None
    columns = [x for x, _ in white]
    return min(columns), max(columns) + 1


def fit_spin(samples, accepted=(SPIN_RATE * 0.8, SPIN_RATE * 1.2)):
    """Best (rate, phase, mean error in pixels) for samples of (time, left, right), by a grid search
    over rates from 0 to 3.5 rad/s. The silhouette repeats every quarter turn, so the phase is
    sought within one quarter turn. Also returns the least error of the rates outside accepted,
    which tells how clearly the samples single out the best rate."""
    quarter = math.pi / 2
    steps = 360
    table = [turning_box_extent(quarter * i / steps) for i in range(steps)]

    def extent(angle):
        return table[int(round((angle % quarter) / quarter * steps)) % steps]

    t0 = samples[0][0]
    best = (None, None, float("inf"))
    best_outside = float("inf")
    for rate_step in range(0, 351):
        rate = rate_step / 100
        for phase_step in range(0, steps, 4):
            phase = quarter * phase_step / steps
            error = 0.0
            for t, left, right in samples:
                predicted_left, predicted_right = extent(phase + rate * (t - t0))
                error += abs(predicted_left - left) + abs(predicted_right - right)
                if error >= best[2] * 2 * len(samples) and error >= best_outside * 2 * len(samples):
                    break
            error /= 2 * len(samples)
            if error < best[2]:
                best = (rate, phase, error)
            if not accepted[0] <= rate <= accepted[1]:
                best_outside = min(best_outside, error)
    return (*best, best_outside)


# Longest time one silhouette may stay on screen for the screenshots to time the turn: the box
# turns 27 degrees in this time, which always changes its silhouette by a pixel or more.
STALE_LIMIT = 0.3
# The longest time without a presented frame that still counts as drawing steadily: half the time
# one silhouette may stay on screen.
STEADY_GAP = STALE_LIMIT / 2


def longest_unchanged(samples):
    """The longest stretch over which consecutive samples showed the same silhouette: (seconds,
    the time of its first sample, the time of its last)."""
    longest, run_start = (0.0, samples[0][0], samples[0][0]), samples[0]
    for sample in samples[1:]:
        if sample[1:] != run_start[1:]:
            run_start = sample
        if sample[0] - run_start[0] > longest[0]:
            longest = (sample[0] - run_start[0], run_start[0], sample[0])
    return longest


def presented_times(path):
    """The end of each presented frame's Present, in seconds of the program's clock (the frame
    log's time_s), oldest first."""
    with path.open(newline="") as file:
        return [float(row["time_s"]) for row in csv.DictReader(file)]


def longest_gap(frame_ends, start, end):
    """The longest time within start..end (the same clock) in which no frame was presented."""
    inside = [t for t in frame_ends if start < t < end]
    moments = [start] + inside + [end]
    return max(b - a for a, b in zip(moments, moments[1:]))


class SceneTest(VantorelTestCase):

    def start_scene(self, args=()):
        self.move_pointer(WIDTH // 2, HEIGHT // 2)
        self.start_program(config=BORDERLESS_800_600, args=args)
        window = self.find_main_window()
        self.assertEqual((window.x, window.y, window.width, window.height), (0, 0, WIDTH, HEIGHT))
        wait_for_first_frame(self, window)
        time.sleep(SETTLE_SECONDS)
        return window

    def test_start_up_view_shows_grid_post_and_both_boxes_in_their_colours(self):
        window = self.start_scene()
        image = self.screenshot("start-up-view", window)

        # Empty areas show the clear colour: sky above the horizon, left of the grid, below it.
        for point in [(60, 60), (400, 120), (150, 300), (100, 500), (400, 560), (700, 20)]:
            with self.subTest(clear=point):
                self.assertTrue(color_near(image.pixel(*point), CLEAR), image.pixel(*point))

        # The player box stands at (0, 0, -3), 0.3 wide and 0.6 tall: sample inside its front face.
        for point in [(0, 0.3, PLAYER_Z - 0.15), (-0.1, 0.1, PLAYER_Z - 0.15), (0.1, 0.5, PLAYER_Z - 0.15)]:
            x, y = project(point)
            with self.subTest(player_box=point):
                self.assertEqual(image.pixel(int(x), int(y)), WHITE)
        left, _ = project((-0.15, 0.3, PLAYER_Z - 0.15))
        right, _ = project((0.15, 0.3, PLAYER_Z - 0.15))
        _, row = project((0, 0.3, PLAYER_Z - 0.15))
        for x in (int(left) - 3, int(right) + 3):
            self.assertTrue(color_near(image.pixel(x, int(row)), CLEAR), f"beside the player box at x {x}")

        # The turning box's centre is covered at every angle, and it is white.
        x, y = project((0, TURNING_BOX_HEIGHT, 0))
        self.assertEqual(image.pixel(int(x), int(y)), TURNING_BOX)
        columns = turning_box_columns(image)
        self.assertIsNotNone(columns, "no turning box")
        # Its silhouette lies between the narrowest and the widest the box can show.
        narrow = turning_box_extent(0)
        wide = turning_box_extent(math.pi / 4)
        self.assertGreaterEqual(columns[0], wide[0] - 2)
        self.assertLessEqual(columns[0], narrow[0] + 2)
        self.assertLessEqual(columns[1], wide[1] + 2)
        self.assertGreaterEqual(columns[1], narrow[1] - 2)

        # The post runs from the origin up to the box, in black, between the box and the ground.
        # Below 0.46 the player box, nearer the eye, hides it.
        for height in (0.55, 0.7, 0.8):
            x, y = project((0, height, 0))
            near = matching_pixels(image, int(x) - 3, int(y), 7, 1, lambda c: c == BLACK)
            self.assertTrue(near, f"no black post pixel near ({x:.1f}, {y:.1f}) (post height {height})")

        # Ground lines across the view at z = -2, 0 and 2, seen at a column left of the centre,
        # with the clear colour between them; the side lines at x = -2 and x = 2 end in corners.
        column = 250
        for z in (-2.0, 0.0, 2.0):
            _, y = project((0, 0, z))
            near = matching_pixels(image, column, int(y) - 2, 1, 5, lambda c: c == BLACK)
            with self.subTest(ground_line_z=z):
                self.assertTrue(near, f"no black ground-line pixel near ({column}, {y:.1f})")
                between = int(project((0, 0, z + 1))[1]) if z < 2 else int(y) - 10
                self.assertTrue(color_near(image.pixel(column, between), CLEAR), image.pixel(column, between))
        for corner in [(-2, 0, -2), (2, 0, -2), (-2, 0, 2), (2, 0, 2)]:
            x, y = project(corner)
            near = matching_pixels(image, int(x) - 3, int(y) - 3, 7, 7, lambda c: c == BLACK)
            with self.subTest(grid_corner=corner):
                self.assertTrue(near, f"no black pixel near the grid corner at ({x:.1f}, {y:.1f})")

    def test_turning_box_turns_a_quarter_turn_per_second(self):
        # The frame log tells afterwards whether the program drew steadily while the display
        # showed one picture.
        window = self.start_scene(args=["--frame-log", "frames.csv"])
        # Screenshots of the window at uneven intervals (each takes about 0.1 s here, plus a pause
        # from a fixed uneven sequence) for at least five seconds: the silhouette repeats every
        # quarter turn and looks the same turned either way, so evenly spaced samples would fit
        # other rates (a quarter turn per sampling interval apart) just as well.
        pauses = [0.0, 0.12, 0.03, 0.2, 0.07, 0.16, 0.0, 0.25, 0.1]
        samples = []
        started = time.monotonic()
        while (time.monotonic() - started < 5.0 or len(samples) < 20) and time.monotonic() - started < scaled(25):
            image, taken = capture_window_timed(self.env, window)
            if len(samples) < 3:
                save_png(image, self.artifacts / f"spin-{len(samples)}.png")
            columns = turning_box_columns(image)
            self.assertIsNotNone(columns, f"no turning box in screenshot {len(samples)}")
            samples.append((taken, *columns))
            time.sleep(pauses[len(samples) % len(pauses)])
        self.assertGreaterEqual(len(samples), 20, "too few screenshots to follow the turn")

        # The box turns: its silhouette passes between narrow (a face towards the eye) and wide
        # (an edge towards the eye).
        widths = [right - left for _, left, right in samples]
        narrow, wide = (right - left for left, right in (turning_box_extent(0), turning_box_extent(math.pi / 4)))
        self.assertLess(min(widths), narrow + 4, f"never narrow: widths {widths}")
        self.assertGreater(max(widths), wide - 4, f"never wide: widths {widths}")

        # The rate needs a picture that keeps up with the program. On a machine this busy the
        # virtual display can show one picture for most of a second while the program draws on;
        # such screenshots carry no timing, so the rate is then left unmeasured. But only when the
        # program did draw on: its frame log must show frames all through that stretch. A program
        # that stopped presenting there fails.
        stale, stale_from, stale_to = longest_unchanged(samples)
        if stale > STALE_LIMIT:
            gap = self.longest_gap_without_frames(window, stale_from, stale_to)
            self.assertLessEqual(gap, STEADY_GAP, f"the display showed one picture for {stale:.2f} s, in which the "
                                                  f"program presented no frame for {gap:.2f} s")
            self.skipTest(f"the display showed one picture for {stale:.2f} s while the program presented frames "
                          f"at most {gap:.3f} s apart: the display was too busy to time the turn")
        rate, phase, error, error_outside = fit_spin(samples)
        detail = (f"best fit {rate:.2f} rad/s, mean error {error:.2f} px (best rate outside "
                  f"0.8 to 1.2 quarter turns per second: {error_outside:.2f} px), samples {samples}")
        self.assertLess(error, 2.0, detail)
        self.assertGreater(error_outside, error * 1.5 + 0.3, "the samples fit other rates as well: " + detail)
        self.assertGreater(rate, SPIN_RATE * 0.8, detail)
        self.assertLess(rate, SPIN_RATE * 1.2, detail)

    def longest_gap_without_frames(self, window, start, end):
        """Ends the program with Escape and returns, from its frame log, the longest time between
        start and end (monotonic seconds of this test) in which it presented no frame. The log's
        clock is placed on this one by its last frame, the one that took the Escape: it ended
        a frame or less after the key's press, which xdotool sends first."""
        self.move_pointer_into(window)
        escape_sent = time.monotonic()
        self.key("Escape")
        self.assertEqual(self.program.wait_for_exit(), 0)
        log = self.program.folder / "frames.csv"
        self.artifacts.mkdir(parents=True, exist_ok=True)
        shutil.copy(log, self.artifacts / "frames.csv")
        frame_ends = presented_times(log)
        offset = escape_sent - frame_ends[-1]
        return longest_gap([t + offset for t in frame_ends], start, end)

if __name__ == "__main__":
    unittest.main()
