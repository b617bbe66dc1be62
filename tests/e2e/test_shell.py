"""End-to-end tests of the application shell: the main window, the ways out of the program and the
debug console, run against the real Vantorel.exe under Wine."""

import os
import re
import signal
import unittest

from vantorel_e2e import VantorelTestCase, also_on_dxvk, scaled, wait_until

# The start-up stages' console texts in the order the program runs them. Each successful stage
# leaves one line: its opening text, whatever figures it writes, then "done".
STAGE_OPENINGS = [
    "Enumerating hardware... ",
    "Initializing D3D11... ",
    "Initializing RID objects... ",
    "Loading shaders... ",
    "Loading fonts... ",
    "Loading starting graphics... ",
]
# Every stage must run; with this off the console test would check only the stages present
# (their order and their "done"), for builds in which some stages are still missing.
REQUIRE_EVERY_STAGE = True

# "%f" of the frame rate (the frame clock's arithmetic can give a negative rate on slow frames,
# which "%f" shows with its sign), the frame count, and the CPU usage clamped to 0..100.
FRAME_RATE = r"-?\d+\.\d{6} FPS \(\d+\) (?:\d|[1-9]\d|100)"
FRAME_RATE_LINE = re.compile(rf"^{FRAME_RATE}$", re.M)


class MainWindowTest(VantorelTestCase):

    @also_on_dxvk
    def test_without_config_file_window_is_800_by_600_and_escape_exits_with_0(self):
        program = self.start_program(remove=["config.ini"])
        window = self.find_main_window()
        self.screenshot("window", window)
        # The outer window takes the configured size unadjusted, so the client area is smaller.
        self.assertEqual(window.outer_rect(), (0, 0, 800, 600))
        self.assertEqual(self.quit_with_escape(window), 0)
        # Debug is off by default: the console never opens, so nothing reaches the terminal.
        self.assertEqual(program.console_text, "")

    def test_closing_the_window_exits_with_0(self):
        program = self.start_program(remove=["config.ini"])
        window = self.find_main_window()
        self.move_pointer_into(window)
        # Alt+F4 is the platform's close request: the default handling destroys the window.
        self.key("alt+F4")
        self.assertEqual(program.wait_for_exit(), 0)

    def test_borderless_window_has_exactly_the_configured_position_and_size(self):
        cases = [
            # x, y, width, height
            (100, 50, 640, 480),
            # Partly off the screen: nothing moves it back.
            (1500, 700, 640, 480),
        ]
        for x, y, width, height in cases:
            with self.subTest(x=x, y=y, width=width, height=height):
                program = self.start_program(config={"display": {
                    "Borderless": 1, "WindowX": x, "WindowY": y,
                    "WindowWidth": width, "WindowHeight": height}})
                window = self.find_main_window()
                self.screenshot(f"borderless-{x}-{y}", window)
                self.assertEqual((window.x, window.y, window.width, window.height), (x, y, width, height))
                self.assertEqual(self.quit_with_escape(window), 0)
                self.assertFalse(program.is_running())


class DebugConsoleTest(VantorelTestCase):

    def test_console_shows_start_up_frame_rate_and_end_in_order(self):
        program = self.start_program(config={"game": {"Debug": 1}})
        window = self.find_main_window()
        program.wait_for_console(FRAME_RATE_LINE)

        # The frame-rate line is rewritten in place: several texts, still one line on screen.
        wait_until(lambda: len(re.findall(FRAME_RATE, program.console_stream)) >= 3,
                   scaled(30), "three frame-rate texts")
        # Each rewrite blanks the line before its new text, and a reading can fall between the two
        # and see no text at all; so the screen is read again until it shows one. Texts that each
        # took a line of their own would never come back to a single line.
        wait_until(lambda: len(FRAME_RATE_LINE.findall(program.console_text)) == 1, scaled(5),
                   "one frame-rate line on the screen (the console is kept with the test's artifacts)")

        self.assertEqual(self.quit_with_escape(window), 0)
        lines = program.console_lines()
        text = "\n".join(lines)
        # Under Wine the process inherits the terminal it was started from as its console, so the
        # configuration's closing "done" (written once Debug has been read, before the console
        # opens) shows up there; on Windows that write fails silently for want of a console.
        if lines[0] == "done":
            lines = lines[1:]

        self.assertEqual(lines[0], "---> START OF DEBUG CONSOLE <---", text)
        self.assertEqual(lines[1], "Creating main window handle... done", text)
        self.assertNotIn("ERROR", text)

        entering = lines.index("Entering main loop...")
        stage_lines = lines[2:entering]
        stages_seen = []
        for line in stage_lines:
            opening = next((o for o in STAGE_OPENINGS if line.startswith(o)), None)
            self.assertIsNotNone(opening, f"unexpected start-up line {line!r}\n{text}")
            self.assertTrue(line.endswith("done"), f"stage line without done: {line!r}")
            stages_seen.append(STAGE_OPENINGS.index(opening))
        self.assertEqual(stages_seen, sorted(set(stages_seen)), f"stages out of order\n{text}")
        if REQUIRE_EVERY_STAGE:
            self.assertEqual(stages_seen, list(range(len(STAGE_OPENINGS))), text)

        # The last frame-rate text carries no line end, so the closing text completes its line;
        # the graphics shutdown's two lines follow, in this order, and nothing after them.
        self.assertGreaterEqual(len(lines), entering + 2, text)
        self.assertRegex(lines[entering + 1], rf"^{FRAME_RATE}Main loop terminated!$")
        self.assertEqual(lines[entering + 2:], ["Cleaning D3D11... done", "Releasing files... done"], text)

    def test_ctrl_c_in_the_console_ends_the_run_as_escape_does(self):
        # Without a handler of the program's the console's default one ends the process at once:
        # no "Main loop terminated!", no graphics released, no summary of the frame log.
        program = self.start_program(config={"game": {"Debug": 1}}, args=["--frame-log", "frames.csv"])
        self.find_main_window()
        program.wait_for_console(FRAME_RATE_LINE)
        # Ctrl+C typed in a terminal reaches the program as SIGINT, which Wine hands on as the
        # console's CTRL_C_EVENT. The test's terminal is not the program's controlling terminal
        # (the program runs in a session of its own), so the test sends the signal itself.
        os.kill(program.process.pid, signal.SIGINT)
        self.assertEqual(program.wait_for_exit(), 0)
        text = program.console_text
        self.assertIn("Main loop terminated!", text)
        self.assertIn("Cleaning D3D11... done", text)
        self.assertTrue((program.folder / "frames.csv.summary.txt").exists(), text)


if __name__ == "__main__":
    unittest.main()
