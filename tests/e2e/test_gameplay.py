"""End-to-end tests of walking and of the follow camera, driven through the real Vantorel.exe under
Wine with xdotool: the movement keys walk the player (the camera follows), sprinting is twice as
fast, mouse motion turns the view but not the panels, strafing moves it sideways, the wheel zooms
in, and holding the middle button turns the view towards the origin.

Distances are read from the picture: while the view looks straight along +z (the start-up
orbit), the far ground line (z = 2) is drawn at a height below the horizon that gives its distance
from the eye, and the eye stays a fixed distance behind the player. The virtual display can lag the
program by most of a second on a busy machine, so positions are read once the picture is still,
and speeds from many screenshots taken while the keys are held.
"""

import time
import unittest

from test_panels import POINTS as PANEL_POINTS, PALETTE
from test_scene import BORDERLESS_800_600, EYE, FOCAL, HEIGHT, WIDTH, project, wait_for_first_frame
from vantorel_e2e import (VantorelTestCase, capture_window_timed, classify_color, matching_pixels,
                          save_png, scaled, screen_to_pixel, xdotool)

WALK_SPEED = 4.0  # units per second
HOLD_SECONDS = 0.3
FAR_LINE_Z = 2.0
# Just left of the player box: crosses the ground lines along x while the far one is nearer than 32
# units (the player up to 24 units behind the start), never the side lines, panels or overlay.
COLUMN = 355
WHITE = (255, 255, 255)
# The player box's top edge in the picture, wherever the camera follows it at the start-up orbit
# distance; the turning box is always drawn higher while the view looks along +z or at the origin.
PLAYER_BOX_TOP_ROW = 330
# The turning box's mean column shifts by a few pixels as it turns.
BOX_TOLERANCE = 4
# Hundreds of black grid pixels: the spinning box hides a few dozen of them now and then.
GRID_COUNT_TOLERANCE = 0.6


def far_line_row(image):
    """Window row (float) of the ground line at z = 2 in COLUMN, the highest black run below the
    horizon there, or None."""
    rows = [y for _, y in matching_pixels(image, COLUMN, HEIGHT // 2 + 1, 1, HEIGHT // 2 - 1,
                                          lambda c: c == (0, 0, 0))]
    if not rows:
        return None
    run = [rows[0]]
    for y in rows[1:]:
        if y != run[-1] + 1:
            break
        run.append(y)
    return sum(run) / len(run) + 0.5


def walked_distance(image):
    """How far the player stands beyond its starting point along +z, from the far line's row."""
    row = far_line_row(image)
    if row is None:
        return None
    depth = FOCAL * EYE[1] * (HEIGHT / 2) / (row - HEIGHT / 2)  # eye to line along z; eye 0.75 up
    return FAR_LINE_Z - depth - EYE[2]


def turning_box_centre_x(image):
    """Mean column of the turning box: the white pixels in the 30 rows from the highest white
    pixel above the player box and left of the panels; -1 when there is none (the box is out of
    view)."""
    white = matching_pixels(image, 0, 0, 620, PLAYER_BOX_TOP_ROW, lambda c: c == WHITE)
    if not white:
        return -1
    top = min(y for _, y in white)
    box = [x for x, y in white if y < top + 30]
    return sum(box) / len(box)


class GameplayTest(VantorelTestCase):

    def start_game(self):
        self.move_pointer(WIDTH // 2, HEIGHT // 2)
        self.start_program(config=BORDERLESS_800_600)
        window = self.find_main_window()
        wait_for_first_frame(self, window)
        return window

    def still_picture(self, window, measure, name, tolerance=0.02, timeout=20.0):
        """Waits until the picture has settled (the glides have ended and the display has caught
        up: the readings of the last 1.2 s agree within tolerance, as the display can show one
        stale picture for most of a second), saves it and returns (image, reading)."""
        time.sleep(1.0)
        readings = []
        deadline = time.monotonic() + scaled(timeout)
        while True:
            image, taken = capture_window_timed(self.env, window)
            readings.append((taken, measure(image)))
            recent = [value for when, value in readings if when >= taken - 1.2]
            if (readings[0][0] <= taken - 1.2 and None not in recent
                    and max(recent) - min(recent) <= tolerance):
                break
            if time.monotonic() > deadline:
                self.fail(f"{name}: the picture did not settle: readings {[v for _, v in readings]}")
            time.sleep(0.2)
        save_png(image, self.artifacts / f"{name}.png")
        return image, readings[-1][1]

    def hold_keys(self, *keys, seconds=HOLD_SECONDS):
        """Holds the keys together for the given time, timed by xdotool itself."""
        downs = [arg for key in keys for arg in ("keydown", key)]
        ups = [arg for key in reversed(keys) for arg in ("keyup", key)]
        xdotool(self.env, *downs, "sleep", str(seconds), *ups)

    def test_walking_and_sprinting_at_twice_the_speed(self):
        window = self.start_game()
        _, start = self.still_picture(window, walked_distance, "start")
        self.assertAlmostEqual(start, 0.0, delta=0.15, msg="the start-up view is not where expected")

        # A tap on W walks the player forward; the camera follows, so the player box still
        # stands where it stood on screen while the grid has come nearer.
        self.hold_keys("w")
        image, walked = self.still_picture(window, walked_distance, "after-walking-forward")
        self.assertGreater(walked - start, 0.5, "W did not walk the player forward")
        x, y = project((0.08, 0.3, -3.15))
        self.assertEqual(image.pixel(int(x), int(y)), WHITE, "the player box left the middle of the view")

        # Speeds are taken while the keys are held, from many screenshots: the frames of a press
        # and a release move the player for their whole length, which on a busy machine can be
        # most of a second, so distances per hold would say little. Both go backwards, where the
        # far line stays in view long enough (sprint works the same in every direction).
        walk = -self.speed_while_held(window, ("s",), 2.0, "walking-back")
        sprint = -self.speed_while_held(window, ("Shift_L", "s"), 1.6, "sprinting-back")
        detail = f"walking {walk:.2f} and sprinting {sprint:.2f} units per second"
        self.assertGreater(walk, WALK_SPEED * 0.6, detail)
        self.assertLess(walk, WALK_SPEED * 1.5, detail)
        self.assertGreater(sprint / walk, 1.5, detail)
        # Generous above: a busy machine stretches the frames at the hold's ends unevenly.
        self.assertLess(sprint / walk, 3.0, detail)

    def speed_while_held(self, window, keys, seconds, name):
        """Holds the keys for the given time and returns the player's speed along +z in units per
        second: the slope of a least-squares line through the distances read from screenshots,
        leaving out the first 0.5 s (the display's lag and the glides' start)."""
        self.key_down(*keys)
        pressed = time.monotonic()
        samples = []
        previous = None
        try:
            while time.monotonic() < pressed + seconds:
                image, taken = capture_window_timed(self.env, window)
                distance = walked_distance(image)
                # The display can keep one picture for a while and then jump: only the first
                # screenshot of each new picture says when that picture was current.
                if taken >= pressed + 0.5 and distance is not None and distance != previous:
                    samples.append((taken, distance))
                    if len(samples) == 1:
                        save_png(image, self.artifacts / f"{name}.png")
                previous = distance
                time.sleep(0.03)
        finally:
            self.key_up(*reversed(keys))
        self.assertGreaterEqual(len(samples), 3, f"{name}: too few pictures while held: {samples}")
        mean_t = sum(t for t, _ in samples) / len(samples)
        mean_d = sum(d for _, d in samples) / len(samples)
        spread = sum((t - mean_t) ** 2 for t, _ in samples)
        return sum((t - mean_t) * (d - mean_d) for t, d in samples) / spread

    def test_mouse_motion_turns_the_view_but_not_the_panels(self):
        window = self.start_game()
        before, box_x = self.still_picture(window, turning_box_centre_x, "start", BOX_TOLERANCE)
        self.assertAlmostEqual(box_x, WIDTH / 2, delta=4, msg="the turning box is not straight ahead")

        # Motion turns the orbit, so the ground grid and the post (nothing else black) move in
        # the picture, while the panels do not change. The camera takes the latest motion record
        # of a frame, so the pointer moves in several steps, apart in time. The steps are
        # relative and leftward: with the cursor hidden and clipped, Wine parks the pointer at
        # the screen's centre pulled into the clip rectangle, its right edge here. How far the
        # view turns depends on the frame times (the turn factor follows dt), and Wine adds a
        # record of its own for the parked pointer, so only the fact of the turn is checked.
        for _ in range(6):
            self.move_pointer_by(-30, 0)
            time.sleep(0.3)
        # Settle on the grid, not on the turning box: after an arbitrary turn the box may stand
        # anywhere, partly in view, and its outline changes as it spins.
        turned, _ = self.still_picture(window, lambda image: len(self.scene_black_pixels(image)) / 100,
                                       "turned", GRID_COUNT_TOLERANCE)
        grid_before, grid_after = self.scene_black_pixels(before), self.scene_black_pixels(turned)
        self.assertGreater(len(grid_before), 200, "the start-up view shows no ground grid")
        kept = len(grid_before & grid_after) / len(grid_before)
        self.assertLess(kept, 0.5, f"mouse motion did not turn the view ({kept:.0%} of the grid kept)")
        panels_before, panels_after = self.visible_panels(before), self.visible_panels(turned)
        self.assertGreater(len(panels_before), 20)
        self.assertEqual(panels_after, panels_before, "the panels changed with the view")

    @staticmethod
    def scene_black_pixels(image):
        """The black pixels (ground lines and post) left of the panels and above the overlay."""
        return set(matching_pixels(image, 0, 0, 600, 380, lambda c: c == (0, 0, 0)))

    def test_wheel_zooms_in_and_middle_button_turns_the_view_home(self):
        window = self.start_game()
        # Strafing right takes the player (and the camera, still looking along +z) to the right:
        # the box above the origin moves left in the picture, or out of it (-1) when the frames
        # are long.
        self.hold_keys("d")
        side, side_x = self.still_picture(window, turning_box_centre_x, "after-strafing-right",
                                                BOX_TOLERANCE)
        self.assertLess(side_x, WIDTH / 2 - 15, "strafing right did not move the view right")
        x, y = project((0.08, 0.3, -3.15))
        self.assertEqual(side.pixel(int(x), int(y)), WHITE, "the view no longer follows the player")

        # One notch of the wheel away from the user halves the zoom distance: the player box,
        # nearer the eye, covers far more of the picture.
        white_before = self.player_box_pixels(side)
        self.scroll(1)
        zoomed, _ = self.still_picture(window, self.player_box_pixels, "zoomed-in", 200)
        self.assertGreater(self.player_box_pixels(zoomed), 2 * white_before, "the wheel did not zoom in")

        # Holding the middle button turns the view to the origin, at the start-up distance: the
        # post and the box above it come to the middle column of the picture.
        self.button_down(2)
        try:
            home, home_x = self.still_picture(window, turning_box_centre_x, "middle-button-held",
                                                BOX_TOLERANCE)
        finally:
            self.button_up(2)
        self.assertAlmostEqual(home_x, WIDTH / 2, delta=5, msg="the view did not turn to the origin")
        self.assertLess(self.player_box_pixels(home), 2 * white_before, "the zoom was not reset")

    def visible_panels(self, image):
        """{element: palette name} of the panel elements inside this smaller window."""
        result = {}
        for name, (point, _) in PANEL_POINTS.items():
            x, y = screen_to_pixel(WIDTH, HEIGHT, *point)
            if 0 <= x < WIDTH and 0 <= y < HEIGHT:
                result[name] = classify_color(image.pixel(x, y), PALETTE)
        return result

    @staticmethod
    def player_box_pixels(image):
        """White pixels in the lower middle of the picture, left of the overlay and the panels."""
        return len(matching_pixels(image, 100, HEIGHT // 2, 430, HEIGHT // 2, lambda c: c == WHITE))


if __name__ == "__main__":
    unittest.main()
