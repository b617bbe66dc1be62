"""End-to-end test of a start-up that fails in full screen: once the device stage has made a
full-screen swap chain, it leaves full screen before the first box is shown (a box behind the
full-screen picture would wait for an answer nobody can give), so the process never ends in full
screen. The boxes, their order and the exit code stay those of any failed start-up, and the
display is left in the mode it had.

On the virtual display the mode itself cannot change (Xvfb offers one), so each Direct3D 11's own
account shows the swap chain taking and leaving the screen (the harness's swap_chain_events: Wine's
dxgi trace, or DXVK's log); the display's size before and after is checked as well.
"""

import re
import unittest

from test_shader_faults import COMPILE_REFUSED, FILE_NOT_FOUND, STAGE_SENTENCE
from vantorel_e2e import (HarnessError, VantorelTestCase, also_on_dxvk, on_dxvk, parse_message_boxes, run_tool,
                          swap_chain_events)

MESSAGE_BOX = re.compile(r"trace:msgbox:MSGBOX_OnInit")


def display_dimensions(env) -> str:
    """The screen's size as the X server reports it (xdpyinfo's "dimensions" line)."""
    text = run_tool(env, "xdpyinfo").stdout.decode()
    match = re.search(r"^\s*dimensions:\s*(.+)$", text, re.M)
    if not match:
        raise HarnessError("xdpyinfo reported no dimensions")
    return match.group(1)


class FullscreenFailedStartTest(VantorelTestCase):

    @also_on_dxvk
    def test_failed_shader_stage_in_full_screen_leaves_full_screen_before_the_first_box(self):
        dimensions_before = display_dimensions(self.env)
        # DXVK's log, which tells its side of the order, stays on standard error beside the box
        # trace only while the program has no console of its own.
        debug = 0 if on_dxvk() else 1
        program = self.start_program(config={"display": {"Fullscreen": 1}, "game": {"Debug": debug}},
                                     remove=["Shaders/main.hlsl"], message_boxes=True, trace=["dxgi"])

        # The boxes of any failed shader stage: the step's own, then the stage's sentence.
        first = program.dismiss_message_box()
        match = COMPILE_REFUSED.match(first)
        self.assertIsNotNone(match, first)
        self.assertEqual(int(match.group(1), 16), FILE_NOT_FOUND)
        self.assertEqual(program.dismiss_message_box(), STAGE_SENTENCE)
        self.assertEqual(program.wait_for_exit(), 0)
        self.assertEqual(parse_message_boxes(program.stderr_text), [first, STAGE_SENTENCE])
        if debug:
            self.assertNotIn("Main loop terminated!", program.console_text)

        # The swap chain took the screen at creation and gave it back before the first box.
        events = swap_chain_events(program.stderr_text, {"box": MESSAGE_BOX})
        self.assertEqual(events, ["full screen", "windowed", "box", "box"], program.diagnostics())
        self.assertEqual(display_dimensions(self.env), dimensions_before)


if __name__ == "__main__":
    unittest.main()
