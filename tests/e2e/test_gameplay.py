"""End-to-end tests of walking and of the follow camera, driven through the real Vantorel.exe under
Wine with xdotool: the movement keys walk the player (the camera follows), sprinting is twice as
fast, mouse motion to the left turns the view to the left but leaves the panels as they are,
strafing moves the view sideways, the wheel zooms in, and holding the middle button turns the view
towards the origin.

Distances are read from the picture: while the view looks straight along +z (the start-up
orbit), the far ground line (z = 2) is drawn at a height below the horizon that gives its distance
from the eye, and the eye stays a fixed distance behind the player. The virtual display can lag the
program by most of a second on a busy machine, so positions are read once the picture is still.
Speeds are judged against the program's own clock: its frame log (--frame-log) says which frames
consumed each key's press and release and when those frames began, so a busy machine that
stretches the frames changes the distance walked and the time it took alike.
"""

import time
import unittest

from test_frame_log import read_log
from test_panels import POINTS as PANEL_POINTS, PALETTE
from test_scene import BORDERLESS_800_600, EYE, FOCAL, HEIGHT, WIDTH, project, wait_for_first_frame
from vantorel_e2e import (VantorelTestCase, capture_window_timed, classify_color, matching_pixels,
                          save_png, scaled, screen_to_pixel, xdotool)

WALK_SPEED = 4.0  # units per second
SPRINT_SPEED = 2 * WALK_SPEED
HOLD_SECONDS = 0.3
# How far a distance read from a still picture may lie from the one the frame log predicts. The
# far line moves fewer rows per unit the further the player stands from it, so after walking back
# one row is about a tenth of a unit; the log's times are the program's millisecond clock. Seen
# here over six holds on a busy machine: up to 0.16 units off (2.3 %).
DISTANCE_TOLERANCE, DISTANCE_SHARE = 0.2, 0.03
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

    def start_game(self, args=()):
        self.move_pointer(WIDTH // 2, HEIGHT // 2)
        self.start_program(config=BORDERLESS_800_600, args=args)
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

    def hold_keys_logged(self, modifiers, key, seconds):
        """Holds the modifiers, then key for the given time (timed by xdotool itself), then lets go
        of both in turn. Returns the frame log and the number of rows it had before, for
        seconds_held once the picture has settled."""
        log = self.program.folder / "frames.csv"
        first_row = len(read_log(log)[1])
        downs = [arg for name in modifiers for arg in ("keydown", name, "sleep", "0.3")]
        ups = [arg for name in reversed(modifiers) for arg in ("sleep", "0.3", "keyup", name)]
        xdotool(self.env, *downs, "keydown", key, "sleep", str(seconds), "keyup", key, *ups)
        return log, first_row

    @staticmethod
    def seconds_held(log, first_row, modifiers):
        """The frame time between the frame that consumed key's press and the one that consumed its
        release, both included, as the player moves in both: from the start of the press frame's
        predecessor's work to the start of the release frame's work, which are the frame clock's
        ticks that bound those frames' steps. The modifiers' own press and release frames come
        first and last; a key repeat, if the display sends one, lies in between."""
        rows = read_log(log)[1]
        with_input = [i for i in range(first_row, len(rows)) if rows[i]["inputs"] > 0]
        if len(with_input) < 2 + 2 * len(modifiers):
            raise AssertionError(f"the log shows {len(with_input)} frames with input for this hold: "
                                 f"{[rows[i] for i in with_input]}")
        pressed, released = with_input[len(modifiers)], with_input[-1 - len(modifiers)]

        def work_start(row):
            return row["time_s"] - (row["work_ms"] + row["present_ms"]) / 1000

        return work_start(rows[released]) - work_start(rows[pressed - 1])

    def test_walking_and_sprinting_at_twice_the_speed(self):
        window = self.start_game(args=["--frame-log", "frames.csv"])
        _, start = self.still_picture(window, walked_distance, "start")
        self.assertAlmostEqual(start, 0.0, delta=0.15, msg="the start-up view is not where expected")

        # Forward, then back at both speeds (the far line stays in view going back; sprint works
        # the same in every direction). Each distance must be the speed times the time the key
        # was down by the program's clock.
        holds = [
            # name, modifiers, key, seconds held, speed along +z
            ("walking-forward", (), "w", HOLD_SECONDS, WALK_SPEED),
            ("walking-back", (), "s", 1.0, -WALK_SPEED),
            ("sprinting-back", ("Shift_L",), "s", 0.8, -SPRINT_SPEED),
        ]
        position = start
        for name, modifiers, key, seconds, speed in holds:
            with self.subTest(name):
                log, first_row = self.hold_keys_logged(modifiers, key, seconds)
                image, reached = self.still_picture(window, walked_distance, f"after-{name}")
                held = self.seconds_held(log, first_row, modifiers)
                expected = speed * held
                walked = reached - position
                position = reached
                self.assertAlmostEqual(walked, expected, delta=DISTANCE_TOLERANCE + DISTANCE_SHARE * abs(expected),
                                       msg=f"{name}: walked {walked:.2f} units in {held:.3f} s of frames, "
                                           f"{walked / held:.2f} units per second")
                # The camera follows, so the player box still stands where it stood on screen.
                x, y = project((0.08, 0.3, -3.15))
                self.assertEqual(image.pixel(int(x), int(y)), WHITE, f"{name}: the player box left the view's middle")

    def test_mouse_motion_turns_the_view_but_not_the_panels(self):
        window = self.start_game()
        before, box_x = self.still_picture(window, turning_box_centre_x, "start", BOX_TOLERANCE)
        self.assertAlmostEqual(box_x, WIDTH / 2, delta=4, msg="the turning box is not straight ahead")

        # Motion turns the orbit, so the ground grid and the post (nothing else black) move in
        # the picture, while the panels do not change. With the cursor hidden and clipped, Wine
        # parks the pointer at the screen's centre pulled into the clip rectangle, its right edge
        # here, on the first motion it sees: that jump, right and down, reaches the program as
        # motion too and turns the view by an amount of its own. So a first small move lets Wine
        # park the pointer, and the picture is let settle; then the deliberate motion follows,
        # relative and leftward (the pointer stands at the right edge). The camera takes the
        # latest motion record of a frame, so the pointer moves in several steps, apart in time.
        # How far the view turns depends on the frame times (the turn factor follows dt), so its
        # size is not checked, only that it happened and which way: motion to the left raises
        # the orbit's yaw, which swings the eye to +x and the view to -x, so the scene ahead moves
        # right in the picture. Settled on the grid, not on the turning box: after an arbitrary
        # turn the box may stand anywhere, partly in view, and its outline changes as it spins.
        def grid_settled(image):
            return len(self.scene_black_pixels(image)) / 100

        self.move_pointer_by(-1, 0)
        parked, _ = self.still_picture(window, grid_settled, "pointer-parked", GRID_COUNT_TOLERANCE)
        for _ in range(6):
            self.move_pointer_by(-30, 0)
            time.sleep(0.3)
        turned, _ = self.still_picture(window, grid_settled, "turned", GRID_COUNT_TOLERANCE)

        grid_before, grid_parked, grid_after = (self.scene_black_pixels(image) for image in (before, parked, turned))
        self.assertGreater(len(grid_before), 200, "the start-up view shows no ground grid")
        self.assertGreater(len(grid_parked), 200, "no ground grid in view once the pointer was parked")
        kept = len(grid_parked & grid_after) / len(grid_parked)
        self.assertLess(kept, 0.5, f"mouse motion did not turn the view ({kept:.0%} of the grid kept)")
        mean_parked, mean_after = (sum(x for x, _ in grid) / len(grid) for grid in (grid_parked, grid_after))
        print(f"\nthe grid's mean column {mean_parked:.1f} before the motion to the left, {mean_after:.1f} after it "
              f"({kept:.0%} of its pixels kept)")
        self.assertGreater(mean_after, mean_parked + 10,
                           "motion to the left did not turn the view to the left (the grid did not move right)")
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
