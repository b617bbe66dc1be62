"""End-to-end tests of Vantorel.exe with broken or absurd configuration files: every case either
reaches the main loop with the window the configuration rules give, or ends start-up with its
message boxes, and in both cases leaves with exit code 0 and without a crash.

The outcomes are those observed under Wine on a 1920 x 1080 virtual display (docs/bad-input.md
keeps the table). Where the outcome depends on what the platform makes of an absurd window or
back-buffer size (negative or huge), Wine's own Direct3D runs with the client sizes recorded
there, and only another Direct3D (DXVK) may refuse it at the device stage instead; a crash, a hang
or an unexpected box fails every case.

A crash of the program shows as an exit code other than 0 (Wine passes on the low bits of the
exception code), as a program that ends before its main loop or its boxes, or as a hang: every
case checks all three. Wine's "Unhandled page fault" line on standard error is not used on its
own: the prefix's helper processes, started with the program and writing to the same stream,
were seen to print it under load (a device host failing to start its USB services) while the
program itself ran to the expected end.
"""

import re
import time
import unittest
from dataclasses import dataclass

from vantorel_e2e import (MAIN_WINDOW_TITLE, VantorelTestCase, capture_screen, first_window,
                          on_dxvk, run_tool, scaled, search_windows, wait_until, window_geometry,
                          WINDOW_TIMEOUT)

DEBUG_ON = {"Debug": 1}
CLEAR_COLOR = (0, 51, 102)  # the frame's clear colour: the window shows presented frames
SCREEN = (0, 0, 1920, 1080)

DEVICE_STAGE_SENTENCE = "DirectX11 initialization failed! Program will now terminate."
DEPTH_TEXTURE_REFUSED = re.compile(
    r"^Unable to create depth stencil texture\.\nError code: .+ \(0x80070057\)$")
# Any detailed box of the device stage: the formats of its failing calls.
DEVICE_STEP_REFUSED = re.compile(
    r"^Unable to create (swapchain|depth stencil texture|depth stencil state|depth stencil view|"
    r"surface buffer|render target|rasterizer state|alpha blending state)\.\n"
    r"Error code: .* \(0x[0-9A-F]+\)$")


EVERY_KEY = {
    "display": ["Fullscreen", "WindowWidth", "WindowHeight", "WindowX", "WindowY", "Borderless",
                "VSync", "TripleBuffering", "FrameTimeGraph", "LowLatency", "MaxFrameRate"],
    "game": ["Debug", "Cheats", "Difficulty", "CameraWobble"],
    "controls": ["mSensibility", "xSensibility", "InvertMouseXAxis", "InvertMouseYAxis",
                 "InvertControllerXAxis", "InvertControllerYAxis", "kForward", "kBackward", "kLeft",
                 "kRight", "kSprint", "kJump", "kAction"],
}


def words_for(keys_by_section, word="fast", skip=()):
    return {section: {key: word for key in keys if key not in skip}
            for section, keys in keys_by_section.items()}


# Bytes that are no INI text at all (NULs and control characters included), followed by a valid
# section: the reader must skip the garbage and still find what comes after it.
GARBAGE = bytes((i * 7919 + 13) % 256 for i in range(4096)) + b"\r\n[game]\r\nDebug=1\r\n"

# A second [display] (in any letter case) is never seen: its keys keep their defaults, and of two
# equal keys in the first section the first one counts.
DUPLICATES = ("[display]\r\nWindowWidth=640\r\nWindowWidth=1024\r\nBorderless=1\r\n"
              "[game]\r\nDebug=1\r\n"
              "[display]\r\nWindowHeight=300\r\nWindowX=50\r\n[DISPLAY]\r\nwindowy=70\r\n")

LONG_TAIL = "mnopqrstuv" * 4  # no hexadecimal digits: they would extend a number

# Integers stop at the first non-digit, and the platform's integer reader sees only the first
# characters of a long text, so a number behind 40 zeros reads as 0. The decimal and key-code texts
# are cut to 31 characters before conversion: kForward keeps "0x" and 29 zeros, so it is bound to
# key code 0, while kJump keeps its leading 0x51 (Q). The window is large enough for the keyboard
# panel, whose jump and forward keys turn blue while their controls are held.
LONG_VALUES = {
    "display": {"WindowWidth": "1600" + LONG_TAIL, "WindowHeight": 900,
                "WindowX": "0" * 40 + "100", "Borderless": 1},
    "game": DEBUG_ON,
    "controls": {"mSensibility": "0.5" + "0" * 40, "kForward": "0x" + "0" * 29 + "57",
                 "kJump": "0x51" + LONG_TAIL},
}
HELD_BLUE = (0, 0, 255)


@dataclass(frozen=True)
class Runs:
    """Reaches the main loop. client: the window's client rectangle (x, y, width, height), or
    outer: the whole windowed-style window; position: only the client's top-left corner (the size
    is the platform's choice). console: whether the debug console is on. may_refuse: on a Direct3D
    other than Wine's own, the device stage's two boxes are accepted instead (absurd sizes that
    Wine accepts and a stricter Direct3D may refuse). frames: the window shows presented frames
    (not asked of windows whose back buffer Wine cannot draw)."""
    client: tuple = None
    outer: tuple = None
    position: tuple = None
    console: bool = True
    may_refuse: bool = False
    frames: bool = False


@dataclass(frozen=True)
class Refused:
    """Ends start-up with the device stage's detailed box, then its sentence."""
    first_box: re.Pattern
    console: bool = True


# name, configuration, expected outcome; three tables, which run side by side.
TEXT_CASES = [
    ("empty file", "", Runs(outer=(0, 0, 800, 600), console=False, frames=True)),
    ("binary garbage, then a valid section", GARBAGE, Runs(outer=(0, 0, 800, 600), frames=True)),
    # A word reads as 0: no full screen, no border flag, no console, and a 0 x 0 window, for which
    # the platform keeps its smallest window; the 0 x 0 depth buffer is then refused.
    ("a word for every key", words_for(EVERY_KEY),
     Refused(DEPTH_TEXTURE_REFUSED, console=False)),
    ("a word for every key but the size",
     words_for(EVERY_KEY, skip=("WindowWidth", "WindowHeight")),
     Runs(outer=(0, 0, 800, 600), console=False, frames=True)),
    ("duplicate sections and keys", DUPLICATES, Runs(client=(0, 0, 640, 600), frames=True)),
]
SIZE_CASES = [
    ("zero size", {"display": {"WindowWidth": 0, "WindowHeight": 0}, "game": DEBUG_ON},
     Refused(DEPTH_TEXTURE_REFUSED)),
    ("zero height", {"display": {"WindowWidth": 640, "WindowHeight": 0}, "game": DEBUG_ON},
     Refused(DEPTH_TEXTURE_REFUSED)),
    # The platform's smallest window, as for a zero size, but Wine accepts the back buffer and
    # depth buffer of 4294967196 x 4294967246 (and draws nothing into them).
    ("negative size", {"display": {"WindowWidth": -100, "WindowHeight": -50}, "game": DEBUG_ON},
     Runs(client=(3, 22, 106, 2), may_refuse=True)),
    ("negative size, borderless",
     {"display": {"WindowWidth": -100, "WindowHeight": -50, "WindowX": 10, "WindowY": 20,
                  "Borderless": 1}, "game": DEBUG_ON},
     Runs(client=(10, 20, 1, 1), may_refuse=True)),
    ("one pixel, borderless",
     {"display": {"WindowWidth": 1, "WindowHeight": 1, "Borderless": 1}, "game": DEBUG_ON},
     Runs(client=(0, 0, 1, 1))),
    # The platform limits the window to the screen plus its frame (outer 1932 x 1092).
    ("huge size", {"display": {"WindowWidth": 100000, "WindowHeight": 100000}, "game": DEBUG_ON},
     Runs(client=(3, 22, 1926, 1067), may_refuse=True)),
]
PLACE_CASES = [
    ("negative position", {"display": {"WindowX": -300, "WindowY": -200}, "game": DEBUG_ON},
     Runs(outer=(-300, -200, 800, 600), frames=True)),
    # Far beyond every screen: the window exists but is never shown on the display.
    ("huge position", {"display": {"WindowX": 100000, "WindowY": 100000}, "game": DEBUG_ON},
     Runs()),
    # Full screen takes the desktop whatever the window keys say.
    ("full screen with odd window keys",
     {"display": {"Fullscreen": 1, "WindowWidth": 123, "WindowHeight": -5, "WindowX": 77,
                  "WindowY": -9, "Borderless": 1}, "game": DEBUG_ON},
     Runs(client=SCREEN, frames=True)),
    ("full screen as -7 with a zero size",
     {"display": {"Fullscreen": -7, "WindowWidth": 0, "WindowHeight": 0}, "game": DEBUG_ON},
     Runs(client=SCREEN, frames=True)),
]


def signed_code(hex_text: str) -> int:
    value = int(hex_text, 16)
    return value - (1 << 32) if value >= 1 << 31 else value


class BadConfigurationTest(VantorelTestCase):

    def test_malformed_text_runs_by_the_rules_or_ends_with_its_boxes(self):
        self.check_cases(TEXT_CASES)

    def test_absurd_sizes_run_by_the_rules_or_end_with_their_boxes(self):
        self.check_cases(SIZE_CASES)

    def test_absurd_places_and_full_screen_run_by_the_rules(self):
        self.check_cases(PLACE_CASES)

    def check_cases(self, cases) -> None:
        """Each bad configuration either runs by the rules or ends with its boxes."""
        for name, config, expected in cases:
            with self.subTest(name):
                program = self.start_program(config=config, message_boxes=True)
                outcome = self.wait_for_outcome(program)
                if outcome == "refused" and isinstance(expected, Runs) and expected.may_refuse and on_dxvk():
                    expected = Refused(DEVICE_STEP_REFUSED, console=expected.console)
                if isinstance(expected, Runs):
                    self.assertEqual(outcome, "runs", program.diagnostics())
                    self.check_running(program, expected, name)
                else:
                    self.assertEqual(outcome, "refused", program.diagnostics())
                    self.check_refused(program, expected)
                self.end_program()

    def test_values_longer_than_31_characters_are_read_from_their_first_characters(self):
        # The pointer sits in the window from the start: keys reach the window under it.
        self.move_pointer(800, 450)
        program = self.start_program(config=LONG_VALUES, message_boxes=True)
        self.assertEqual(self.wait_for_outcome(program), "runs", program.diagnostics())
        window = self.find_main_window()
        self.assertEqual(self.held_blue_pixels(window), 0)
        # E keeps its default action binding: holding a bound key shows blue in this window.
        self.assertGreater(self.held_blue_pixels(window, "e"), 0)
        self.assertGreater(self.held_blue_pixels(window, "q"), 0)
        self.assertEqual(self.held_blue_pixels(window, "w", settle=1.5), 0)
        self.check_running(program, Runs(client=(0, 0, 1600, 900), frames=True), "long values")

    # ------------------------------------------------------------------------------------------

    def held_blue_pixels(self, window, key=None, settle=None) -> int:
        """Blue pixels in the window (with key held down): at once when some appear, else after
        settle seconds (or the window time-out when none is given)."""
        if key:
            self.key_down(key)
        try:
            count = lambda: self.screenshot(window=window).count(HELD_BLUE, 2)
            if settle is None and key:
                return wait_until(count, scaled(10), f"blue elements while {key} is held")
            time.sleep(settle or 0)
            return count()
        finally:
            if key:
                self.key_up(key)
                time.sleep(0.5)

    def wait_for_outcome(self, program) -> str:
        """"runs" once the main loop has started, "refused" once a box has opened; a program that
        ends before either (a crash) fails the test."""
        def outcome():
            if program.message_boxes:
                return "refused"
            if "Entering main loop..." in program.console_text:
                return "runs"
            window_id = first_window(self.env, f"^{MAIN_WINDOW_TITLE}$")
            return "runs" if window_id and self.shows_frames(window_id) else None
        return program._wait(outcome, scaled(WINDOW_TIMEOUT), "the main loop or a message box")

    def shows_frames(self, window_id: str) -> bool:
        """True when the visible part of the window shows the frame's clear colour."""
        window = window_geometry(self.env, window_id)
        x0, y0 = max(window.x, 0), max(window.y, 0)
        x1, y1 = min(window.x + window.width, SCREEN[2]), min(window.y + window.height, SCREEN[3])
        if x1 <= x0 or y1 <= y0:
            return False
        return capture_screen(self.env, (x0, y0, x1 - x0, y1 - y0)).count(CLEAR_COLOR, 2) > 0

    def main_window_ids(self) -> list:
        """Every main window, mapped or not (a window far off the screen is never mapped)."""
        return search_windows(self.env, f"^{MAIN_WINDOW_TITLE}$", only_visible=False)

    def check_running(self, program, expected: Runs, name: str) -> None:
        if expected.client or expected.outer or expected.position:
            window = self.find_main_window()
            if expected.frames:
                wait_until(lambda: self.shows_frames(window.id), scaled(WINDOW_TIMEOUT),
                           "presented frames in the window")
            self.screenshot(re.sub(r"\W+", "-", name).strip("-"), window)
            if expected.client:
                self.assertEqual((window.x, window.y, window.width, window.height), expected.client)
            if expected.outer:
                self.assertEqual(window.outer_rect(), expected.outer)
            if expected.position:
                self.assertEqual((window.x, window.y), expected.position)
        if expected.console:
            program.wait_for_console("Entering main loop...")
        # The key goes to the window itself: a window off the screen, or one the confined cursor
        # cannot enter, never gets the focus that the pointer would give it. An X window found by
        # the search can be gone by the time the key is sent (seen under load with the
        # 100000 x 100000 window): the search is repeated until a key reaches a window.
        sent = 0
        for _ in range(3):
            ids = self.main_window_ids()
            self.assertTrue(ids, "no main window")
            for window_id in ids:
                result = run_tool(self.env, "xdotool", "key", "--window", window_id, "Escape", check=False)
                sent += result.returncode == 0
            if sent:
                break
            time.sleep(0.5)
        self.assertGreater(sent, 0, "Escape reached no main window")
        self.assertEqual(program.wait_for_exit(), 0)
        self.assertEqual(program.message_boxes, [])
        if expected.console:
            self.assertIn("Main loop terminated!", program.console_text)
        else:
            self.assertEqual(program.console_text, "")

    def check_refused(self, program, expected: Refused) -> None:
        detail = program.dismiss_message_box()
        self.assertRegex(detail, expected.first_box)
        self.assertEqual(program.dismiss_message_box(), DEVICE_STAGE_SENTENCE)
        self.assertEqual(program.wait_for_exit(), 0)
        self.assertEqual(len(program.message_boxes), 2, program.message_boxes)
        if not expected.console:
            self.assertEqual(program.console_text, "")
            return
        # The failing step's error line completes the stage's opening text; the entry function's
        # line with the same code follows, and the main loop never starts.
        code = signed_code(re.search(r"\(0x([0-9A-F]+)\)$", detail).group(1))
        lines = program.console_lines()
        self.assertIn(f"Initializing D3D11... ERROR: {code}", lines, program.console_text)
        index = lines.index(f"Initializing D3D11... ERROR: {code}")
        self.assertEqual(lines[index + 1], f"ERROR: {code}")
        self.assertNotIn("Entering main loop...", program.console_text)


if __name__ == "__main__":
    unittest.main()
