"""End-to-end test of a start-up that fails in full screen: once the device stage has made a
full-screen swap chain, it leaves full screen before the first box is shown (a box behind the
full-screen picture would wait for an answer nobody can give), so the process never ends in full
screen. The boxes, their order and the exit code stay those of any failed start-up, and the
display is left in the mode it had.

Wine's dxgi trace channel shows the swap chain's full-screen state: "windowed 0" when it takes
the screen at creation, "windowed 1" when it gives it back. On the virtual display the mode
itself cannot change (Xvfb offers one), so the trace is what shows the swap chain leaving full
screen; the display's size before and after is checked as well.
"""

import re
import unittest

from test_shader_faults import COMPILE_REFUSED, FILE_NOT_FOUND, STAGE_SENTENCE
from vantorel_e2e import HarnessError, VantorelTestCase, parse_message_boxes, run_tool

WINDOWED_STATE = re.compile(r"trace:dxgi:d3d11_swapchain_windowed_state_changed .*windowed (\d)")
MESSAGE_BOX = re.compile(r"trace:msgbox:MSGBOX_OnInit")


def display_dimensions(env) -> str:
    """The screen's size as the X server reports it (xdpyinfo's "dimensions" line)."""
    text = run_tool(env, "xdpyinfo").stdout.decode()
    match = re.search(r"^\s*dimensions:\s*(.+)$", text, re.M)
    if not match:
        raise HarnessError("xdpyinfo reported no dimensions")
    return match.group(1)


class FullscreenFailedStartTest(VantorelTestCase):

    def test_failed_shader_stage_in_full_screen_leaves_full_screen_before_the_first_box(self):
        dimensions_before = display_dimensions(self.env)
        program = self.start_program(config={"display": {"Fullscreen": 1}, "game": {"Debug": 1}},
                                     remove=["Shaders/main.hlsl"], message_boxes=True, trace=["dxgi"])

        # The boxes of any failed shader stage: the step's own, then the stage's sentence.
        first = program.dismiss_message_box()
        match = COMPILE_REFUSED.match(first)
        self.assertIsNotNone(match, first)
        self.assertEqual(int(match.group(1), 16), FILE_NOT_FOUND)
        self.assertEqual(program.dismiss_message_box(), STAGE_SENTENCE)
        self.assertEqual(program.wait_for_exit(), 0)
        self.assertEqual(parse_message_boxes(program.stderr_text), [first, STAGE_SENTENCE])
        self.assertNotIn("Main loop terminated!", program.console_text)

        # The swap chain took the screen at creation and gave it back before the first box.
        events = []
        for line in program.stderr_text.splitlines():
            state = WINDOWED_STATE.search(line)
            if state:
                events.append("windowed" if state.group(1) == "1" else "full screen")
            elif MESSAGE_BOX.search(line):
                events.append("box")
        self.assertEqual(events, ["full screen", "windowed", "box", "box"], program.diagnostics())
        self.assertEqual(display_dimensions(self.env), dimensions_before)


if __name__ == "__main__":
    unittest.main()
