"""End-to-end tests of the three input panels (keyboard, mouse, controller) as the real Vantorel.exe
draws them under Wine: every element in its place and colour at rest, and the elements of the
keys and mouse buttons turning blue while held and white again after release, with nothing else
changing.

The program runs through the Windows rules layer (VANTOREL_WINDOWS_RULES=1, gfx/windows_rules_win32.h),
which does what Windows does and Wine's and DXVK's Direct3D do not (a flip-model Present unbinds
the back buffer, among others): the panels must show as they would on Windows, and no rule of the
layer may be refused on the way.

The window is borderless, 1600 x 900 at (0, 0), so all three panels fit and window pixels are back
buffer pixels. Without a window manager the keyboard focus follows the pointer, so the pointer is
put inside the window before the program starts (moving it later would also turn the camera,
which the panels do not show but which costs nothing here).
"""

import os
import time
import unittest

from test_scene import window_shows
from vantorel_e2e import (VantorelTestCase, also_on_dxvk, capture_window_timed, classify_color, save_png, scaled,
                          screen_to_pixel, unorm8, wait_until)

WIDTH, HEIGHT = 1600, 900
BORDERLESS_1600_900 = {"display": {"Borderless": 1, "WindowX": 0, "WindowY": 0,
                                   "WindowWidth": WIDTH, "WindowHeight": HEIGHT}}

PANEL_SCALE = 2200  # pixels per panel unit
KEYBOARD_ORIGIN = (0, 300)
MOUSE_ORIGIN = (90, 330)
CONTROLLER_ORIGIN = (0, 300)

WHITE, GREEN, BLUE, RED = (255, 255, 255), (0, 255, 0), (0, 0, 255), (255, 0, 0)
GREY = unorm8(0.4, 0.4, 0.4)  # (102, 102, 102)
CLEAR = unorm8(0.0, 0.2, 0.4)
PALETTE = {"white": WHITE, "grey": GREY, "green": GREEN, "blue": BLUE, "red": RED, "clear": CLEAR}

# Keyboard: runs of keys with one size and bottom edge, as (width, height, bottom, [centres x]);
# elements are numbered in this order, 0 to 85.
KEYBOARD_RUNS = [
    (0.01, 0.009, -0.09, [0.107775]),
    (0.009, 0.009, -0.09, [0.124775, 0.137775, 0.150775, 0.163775, 0.179775, 0.192775, 0.205775,
                           0.217775, 0.234775, 0.247775, 0.260775, 0.273775]),
    (0.009, 0.008, -0.078, [0.28875, 0.30275, 0.31675]),
    (0.009, 0.008, -0.09, [0.28875, 0.30275, 0.31675]),
    (0.01, 0.01, -0.105, [0.107775 + 0.015 * i for i in range(13)]),
    (0.026, 0.01, -0.105, [0.3105]),
    (0.0195, 0.01, -0.12, [0.11275]),
    (0.01, 0.01, -0.12, [0.1325 + 0.015 * i for i in range(13)]),
    (0.022, 0.01, -0.135, [0.114]),
    (0.01, 0.01, -0.135, [0.135 + 0.015 * i for i in range(12)]),
    (0.014, 0.025, -0.135, [0.317]),
    (0.014, 0.01, -0.15, [0.11]),
    (0.01, 0.01, -0.15, [0.1275 + 0.015 * i for i in range(11)]),
    (0.036, 0.01, -0.15, [0.3055]),
    (0.01, 0.01, -0.165, [0.10775, 0.12275, 0.13775, 0.15275]),
    (0.07, 0.01, -0.165, [0.19775]),
    (0.01, 0.01, -0.165, [0.24275, 0.25775, 0.27275]),
    (0.01, 0.008, -0.163, [0.30275]),
    (0.01, 0.008, -0.175, [0.28875, 0.30275, 0.31675]),
]
# The keys that show controls, by element number, and the xdotool key that drives each with the
# default bindings (left Shift is the sprint key).
KEYBOARD_CONTROLS = {35: "w", 36: "e", 48: "a", 49: "s", 50: "d", 61: "Shift_L", 78: "space"}

# Mouse: (width, height, centre x, bottom) of the left, middle and right buttons and the body.
MOUSE_ELEMENTS = [(0.0075, 0.01, 0.1, -0.05), (0.0035, 0.01, 0.11, -0.05),
                  (0.0075, 0.01, 0.12, -0.05), (0.028, 0.0235, 0.11, -0.0775)]
MOUSE_BUTTONS = {1: 0, 2: 1, 3: 2}  # xdotool button -> element

# Controller buttons, triggers and bumpers (elements 1 to 14) as (width, height, centre x, bottom).
CONTROLLER_BUTTONS = [
    (0.0045, 0.004, 0.225, -0.045), (0.0045, 0.004, 0.235, -0.045),
    (0.005, 0.005, 0.2075, -0.045), (0.005, 0.005, 0.2175, -0.045),
    (0.005, 0.005, 0.2125, -0.05), (0.005, 0.005, 0.2125, -0.04),
    (0.005, 0.005, 0.2425, -0.045), (0.005, 0.005, 0.2525, -0.045),
    (0.005, 0.005, 0.2475, -0.05), (0.005, 0.005, 0.2475, -0.04),
    (0.0075, 0.0075, 0.2125, -0.0325), (0.0075, 0.0075, 0.2475, -0.0325),
    (0.01, 0.0025, 0.2125, -0.0325), (0.01, 0.0025, 0.2475, -0.0325),
]
# The triggers' visible part is above their bumper bars: sample them there, not at their centre.
TRIGGER_SAMPLE_HEIGHT = 0.0055
# Points of the grey body (silhouette centred at (0.23, -0.05), 0.0175 units per outline unit,
# turned a half turn) that no button covers, as outline coordinates after the turn.
CONTROLLER_BODY_POINTS = [(0.0, 0.0), (0.0, 0.8), (-1.5, -0.6), (1.5, -0.6)]
WELLS = [(487.3, -116.6), (524.7, -116.6)]  # pixels from the panel origin
WELL_RADIUS, KNOB_RADIUS = 15.4, 9.9


def quad_centre(origin, width, height, centre_x, bottom):
    """Screen-space centre of a unit-quad element."""
    return (origin[0] + PANEL_SCALE * centre_x, origin[1] + PANEL_SCALE * (bottom + height / 2))


def panel_points():
    """{name: (screen-space point, colour at rest)} for every element of the three panels."""
    points = {}
    number = 0
    for width, height, bottom, centres in KEYBOARD_RUNS:
        for centre_x in centres:
            colour = WHITE if number in KEYBOARD_CONTROLS else GREY
            points[f"key {number}"] = (quad_centre(KEYBOARD_ORIGIN, width, height, centre_x, bottom), colour)
            number += 1
    assert number == 86
    for index, element in enumerate(MOUSE_ELEMENTS):
        name = ["mouse left", "mouse middle", "mouse right", "mouse body"][index]
        points[name] = (quad_centre(MOUSE_ORIGIN, *element), WHITE if index < 3 else GREY)
    for index, (width, height, centre_x, bottom) in enumerate(CONTROLLER_BUTTONS, start=1):
        if index in (11, 12):  # triggers
            point = (CONTROLLER_ORIGIN[0] + PANEL_SCALE * centre_x,
                     CONTROLLER_ORIGIN[1] + PANEL_SCALE * (bottom + TRIGGER_SAMPLE_HEIGHT))
        else:
            point = quad_centre(CONTROLLER_ORIGIN, width, height, centre_x, bottom)
        # Never used, so idle: white.
        points[f"controller {index}"] = (point, WHITE)
    for index, (u, v) in enumerate(CONTROLLER_BODY_POINTS):
        point = (CONTROLLER_ORIGIN[0] + PANEL_SCALE * (0.23 + 0.0175 * u),
                 CONTROLLER_ORIGIN[1] + PANEL_SCALE * (-0.05 + 0.0175 * v))
        points[f"controller body {index}"] = (point, GREY)
    for side, (dx, dy) in zip(("left", "right"), WELLS):
        centre = (CONTROLLER_ORIGIN[0] + dx, CONTROLLER_ORIGIN[1] + dy)
        ring = (WELL_RADIUS + KNOB_RADIUS) / 2
        points[f"{side} knob"] = (centre, WHITE)
        for direction, (ux, uy) in (("left", (-1, 0)), ("above", (0, 1)), ("below", (0, -1))):
            points[f"{side} well {direction}"] = ((centre[0] + ux * ring, centre[1] + uy * ring), GREY)
        points[f"{side} beside well"] = ((centre[0], centre[1] + WELL_RADIUS + 3), GREY)
    return points


POINTS = panel_points()


RULES_LAYER = "VANTOREL_WINDOWS_RULES"


class PanelTest(VantorelTestCase):

    def setUp(self):
        super().setUp()
        # Every run of these tests goes through the Windows rules layer (the program's environment
        # is this process's, wine_environment).
        previous = os.environ.get(RULES_LAYER)
        os.environ[RULES_LAYER] = "1"
        self.addCleanup(lambda: os.environ.pop(RULES_LAYER) if previous is None
                        else os.environ.__setitem__(RULES_LAYER, previous))

    def assert_no_rule_refused(self):
        """The layer names each rule it refused on standard error, once."""
        refused = [line for line in self.program.stderr_text.splitlines() if line.startswith("Windows rules layer:")
                   and "refused" in line]
        self.assertEqual(refused, [], "the rules layer refused calls of the program")

    def start_panels(self, config=BORDERLESS_1600_900):
        self.move_pointer(WIDTH // 2, HEIGHT // 2)
        self.start_program(config=config)
        wait_until(lambda: "Windows rules layer: in force" in self.program.stderr_text, scaled(60),
                   "the Windows rules layer")
        window = self.find_main_window()
        self.assertEqual((window.x, window.y, window.width, window.height), (0, 0, WIDTH, HEIGHT))
        # The window is mapped before the graphics stages run: wait for the first drawn frame.
        wait_until(lambda: window_shows(self.env, window, self.pixel_of("mouse body"), GREY), scaled(60),
                   "the panels")
        return window

    def pixel_of(self, name):
        return screen_to_pixel(WIDTH, HEIGHT, *POINTS[name][0])

    def colours(self, image):
        """{element name: palette name (or the raw colour)} of every sampled point."""
        result = {}
        for name in POINTS:
            actual = image.pixel(*self.pixel_of(name))
            result[name] = classify_color(actual, PALETTE) or actual
        return result

    def differences(self, image, changed):
        """{element: (seen, expected)} of the sampled points that do not show their colour at rest,
        or blue for changed (an element name)."""
        expected = {name: classify_color(colour, PALETTE) for name, (_, colour) in POINTS.items()}
        if changed is not None:
            expected[changed] = "blue"
        actual = self.colours(image)
        return {name: (actual[name], expected[name]) for name in POINTS if actual[name] != expected[name]}

    def assert_panels(self, window, changed=None, state="rest", timeout=8.0):
        """Waits until every element shows its colour at rest, except changed (an element name),
        which must be blue; saves that screenshot. The virtual display can lag the program by
        most of a second on a busy machine (a control's green first frame or red last frame can
        still be on screen then), so the panels get a few seconds to show the state."""
        deadline = time.monotonic() + scaled(timeout)
        while True:
            image, _ = capture_window_timed(self.env, window)
            wrong = self.differences(image, changed)
            if not wrong or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        save_png(image, self.artifacts / f"{state.replace(' ', '-')}.png")
        self.assertEqual(wrong, {}, f"{state}: elements with other colours (seen, expected)")
        self.assert_no_rule_refused()

    def hold(self, window, press, release, element, state):
        """Holds a control until the panels show it held, then releases it."""
        press()
        try:
            self.assert_panels(window, element, state)
        finally:
            release()

    @also_on_dxvk
    def test_elements_at_rest_and_held_controls_turn_blue(self):
        window = self.start_panels()
        self.assert_panels(window, state="at rest")

        # Each check also sees the control held before back at white: no element but the held
        # one may differ from the rest state.
        for element, key in KEYBOARD_CONTROLS.items():
            with self.subTest(key=key):
                self.hold(window, lambda: self.key_down(key), lambda: self.key_up(key), f"key {element}",
                          f"{key} held")
        for button, element in MOUSE_BUTTONS.items():
            name = ["mouse left", "mouse middle", "mouse right"][element]
            with self.subTest(button=button):
                self.hold(window, lambda: self.button_down(button), lambda: self.button_up(button), name,
                          f"button {button} held")
        self.assert_panels(window, state="after every release")

    def test_keys_do_not_stay_held_after_leaving_the_window_or_under_alt(self):
        window = self.start_panels()

        # W held while the pointer heads out of the window, let go there: W must not stay held.
        # The program confines the pointer to its window, which normally keeps it (and with it
        # the keyboard focus) inside, so the key-up arrives; should the pointer get out, the
        # focus goes with it and the program has to release its keys on losing it.
        self.key_down("w")
        try:
            self.assert_panels(window, "key 35", "W held before leaving")
            self.move_pointer(WIDTH + 200, HEIGHT + 100)
            time.sleep(0.3)
        finally:
            self.key_up("w")
        self.assert_panels(window, state="W let go at or beyond the window edge")
        self.move_pointer(WIDTH // 2, HEIGHT // 2)
        time.sleep(0.3)
        self.assert_panels(window, state="pointer back in")

        # W let go while Alt is down arrives as a system key-up: it still releases W.
        self.key_down("w")
        self.assert_panels(window, "key 35", "W held")
        self.key_down("Alt_L")
        time.sleep(0.3)
        self.key_up("w")
        time.sleep(0.3)
        self.key_up("Alt_L")
        self.assert_panels(window, state="W released under Alt")
        # And the program still takes keys (Alt did not leave it in a menu loop).
        self.hold(window, lambda: self.key_down("e"), lambda: self.key_up("e"), "key 36", "E held after Alt")

    def test_sprint_key_answers_to_its_own_shift_key_only(self):
        # Under Wine every right Shift press also reports a left Shift press (scan code 0x2A
        # before 0x36), so right Shift cannot be shown to leave the default (left Shift) binding
        # alone here. The reverse can: bound to right Shift, the sprint key ignores left Shift.
        config = {section: dict(keys) for section, keys in BORDERLESS_1600_900.items()}
        config["controls"] = {"kSprint": "0xA1"}
        window = self.start_panels(config)
        # W pressed after left Shift is the sign that the picture shows Shift held.
        self.key_down("Shift_L")
        self.key_down("w")
        try:
            self.assert_panels(window, "key 35", "left Shift and W held with right Shift bound")
        finally:
            self.key_up("w")
            self.key_up("Shift_L")
        self.hold(window, lambda: self.key_down("Shift_R"), lambda: self.key_up("Shift_R"), "key 61",
                  "right Shift held with right Shift bound")

if __name__ == "__main__":
    unittest.main()
