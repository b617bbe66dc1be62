"""End-to-end test of full screen with Fullscreen=1: entered at start-up by the path of every
return to full screen, kept through a minimise and Alt+Enter, and left at the end.

On Windows DXGI takes a full-screen swap chain out of full screen whenever its window loses the
foreground (Alt+Tab, a window that takes the focus, the lock screen). Wine does not: a minimised
full-screen window keeps its swap chain in full-screen state. DXGI's own Alt+Enter, which Wine's
DXGI does toggle the state with, is turned off by the program (DXGI_MWA_NO_ALT_ENTER: it has a full
screen of its own), so nothing here takes full screen away; the return itself is tested on the
device stage's real swap chain, with the state taken away by hand (SwapChainTest). Wine's dxgi
trace channel shows the state: "windowed 0" when the swap chain takes the screen, "windowed 1" when
it gives it back, one GetFullscreenState line per question the program asks, and one line for each
ResizeTarget, SetFullscreenState and ResizeBuffers with its arguments. The virtual display has one
mode, so the trace (with the window's place and size) is what shows how the program entered full
screen at start-up: the chain made windowed, then the mode, then the state, then the buffers made
again at their own count, size, format and flags, the path of every later return.

DXVK 2.0 never takes full screen away by itself either: neither a minimise nor Alt+Enter (it has no
Alt+Enter) changes the state. On both the program must simply stay in full screen and go on
drawing, and leave full screen when it ends. Its log tells the changes (the harness's
swap_chain_events); it traces no questions and no calls.
"""

import re
import time
import unittest

from test_fullscreen_failure import display_dimensions
from vantorel_e2e import (SCREEN_HEIGHT, SCREEN_WIDTH, VantorelTestCase, also_on_dxvk, capture_window_timed, on_dxvk,
                          scaled, swap_chain_events, wait_until, xdotool)

WINDOWED_STATE = re.compile(r"trace:dxgi:d3d11_swapchain_windowed_state_changed .*windowed (\d)")
STATE_ASKED = re.compile(r"trace:dxgi:d3d11_swapchain_GetFullscreenState ")
RESIZE_TARGET = re.compile(r"trace:dxgi:d3d11_swapchain_ResizeTarget ")
SET_STATE = re.compile(r"trace:dxgi:d3d11_swapchain_SetFullscreenState .*fullscreen (0x[0-9a-f]+)")
RESIZE_BUFFERS = re.compile(r"trace:dxgi:d3d11_swapchain_ResizeBuffers .*buffer_count (\d+), width (\d+), "
                            r"height (\d+), format (\w+), flags (0x[0-9a-f]+)")
FULL_SCREEN_WINDOW = f"0,0,{SCREEN_WIDTH},{SCREEN_HEIGHT}"


class FullscreenReturnTest(VantorelTestCase):

    def events(self, program):
        """The swap chain's full-screen states and the program's questions (Wine's own Direct3D
        traces them), in order."""
        return swap_chain_events(program.stderr_text, {"asked": STATE_ASKED})

    def changes(self, program):
        """The swap chain's full-screen states alone, in order."""
        return [event for event in self.events(program) if event != "asked"]

    def mode_calls(self, program):
        """The swap chain's full-screen states and the program's ResizeTarget, SetFullscreenState
        and ResizeBuffers calls, in order."""
        found = []
        for line in program.stderr_text.splitlines():
            state = WINDOWED_STATE.search(line)
            set_state = SET_STATE.search(line)
            resize = RESIZE_BUFFERS.search(line)
            if state:
                found.append("windowed" if state.group(1) == "1" else "full screen")
            elif RESIZE_TARGET.search(line):
                found.append("ResizeTarget")
            elif set_state:
                found.append(f"SetFullscreenState {set_state.group(1)}")
            elif resize:
                found.append("ResizeBuffers {} {}x{} {} {}".format(*resize.groups()))
        return found

    def minimise_and_restore(self):
        self.run_window_tool("minimize")
        self.assertEqual(self.run_window_tool("describe")["iconic"], "1")
        time.sleep(1.0)
        self.run_window_tool("restore")
        self.assertEqual(self.run_window_tool("describe")["iconic"], "0")

    @also_on_dxvk
    def test_full_screen_at_start_up_stays_through_a_minimise_and_alt_enter(self):
        dimensions_before = display_dimensions(self.env)
        self.move_pointer(SCREEN_WIDTH // 2, SCREEN_HEIGHT // 2)
        program = self.start_program(config={"display": {"Fullscreen": 1}}, trace=["dxgi"])
        window = self.find_main_window()
        wait_until(lambda: self.changes(program)[:1] == ["full screen"], scaled(30), "full screen at start-up")
        self.assertEqual(self.run_window_tool("describe")["window"], FULL_SCREEN_WINDOW)
        time.sleep(1.0)

        # Still in full screen after a minimise and restore (neither Direct3D takes it away then):
        # the program asks (Wine's own traces the question) and changes nothing.
        self.minimise_and_restore()
        if not on_dxvk():
            wait_until(lambda: "asked" in self.events(program), scaled(10), "the program to ask for the state")
        time.sleep(0.5)
        self.assertEqual(self.changes(program), ["full screen"])

        if not on_dxvk():
            # Made windowed, then the start-up's entry by the return's path: the mode, the state,
            # then the buffers made again as they were (the flip model's two, at the screen's size,
            # the program's format, DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH: Wine's own DXGI has no
            # frame-latency waitable object, so the chain is the plain flip model's).
            self.assertEqual(self.mode_calls(program), [
                "ResizeTarget", "SetFullscreenState 0x1", "full screen",
                f"ResizeBuffers 2 {SCREEN_WIDTH}x{SCREEN_HEIGHT} DXGI_FORMAT_R8G8B8A8_UNORM 0x2"])
        self.alt_enter_changes_nothing(program)
        print("\nswap chain events:", self.changes(program))

        # Escape still ends the program as ever, leaving full screen on the way out.
        self.assertEqual(self.quit_with_escape(window), 0)
        self.assertEqual(self.events(program)[-1], "windowed")
        self.assertEqual(display_dimensions(self.env), dimensions_before)

    def alt_enter_changes_nothing(self, program):
        # Still full screen over the whole screen after Alt+Enter, and still drawing: DXVK has no
        # Alt+Enter, and Wine's own DXGI was told to leave it to the program.
        xdotool(self.env, "key", "alt+Return")
        time.sleep(1.0)
        self.assertEqual(self.changes(program), ["full screen"])
        self.assertEqual(self.run_window_tool("describe")["window"], FULL_SCREEN_WINDOW)
        window = self.find_main_window()
        first, _ = capture_window_timed(self.env, window)
        wait_until(lambda: capture_window_timed(self.env, window)[0].rgb != first.rgb, scaled(5),
                   "a new frame after Alt+Enter")
        self.screenshot("still-in-full-screen")


if __name__ == "__main__":
    unittest.main()
