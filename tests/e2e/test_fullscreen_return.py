"""End-to-end test of full screen coming back: with Fullscreen=1, a swap chain that was taken out
of full screen goes back to full screen when its window is activated again.

On Windows DXGI takes a full-screen swap chain out of full screen whenever its window loses the
foreground (Alt+Tab, a window that takes the focus, the lock screen). Wine does not: a minimised
full-screen window keeps its swap chain in full-screen state. What Wine does do is DXGI's Alt+Enter,
which toggles the state; that takes the swap chain out of full screen here, and a minimise and
restore then activates the window again. Wine's dxgi trace channel shows the state: "windowed 0"
when the swap chain takes the screen, "windowed 1" when it gives it back, and one
GetFullscreenState line per question the program asks, and one line for each ResizeTarget,
SetFullscreenState and ResizeBuffers with its arguments. The virtual display has one mode, so the
trace (with the window's place and size) is what shows full screen coming back, and in which order
the program asked for it: the mode first, then the state, then the buffers made again at their own
count, size, format and flags.

DXVK 2.0 never takes full screen away by itself: neither a minimise nor Alt+Enter (it has no
Alt+Enter) changes the state, so there the program must simply stay in full screen and go on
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
    def test_full_screen_taken_away_comes_back_when_the_window_is_activated_again(self):
        dimensions_before = display_dimensions(self.env)
        self.move_pointer(SCREEN_WIDTH // 2, SCREEN_HEIGHT // 2)
        program = self.start_program(config={"display": {"Fullscreen": 1}}, trace=["dxgi"])
        window = self.find_main_window()
        wait_until(lambda: self.events(program)[:1] == ["full screen"], scaled(30), "full screen at start-up")
        self.assertEqual(self.run_window_tool("describe")["window"], FULL_SCREEN_WINDOW)
        time.sleep(1.0)

        # Still in full screen after a minimise and restore (neither Direct3D takes it away then):
        # the program asks (Wine's own traces the question) and changes nothing.
        self.minimise_and_restore()
        if not on_dxvk():
            wait_until(lambda: "asked" in self.events(program), scaled(10), "the program to ask for the state")
        time.sleep(0.5)
        self.assertEqual([e for e in self.events(program) if e != "asked"], ["full screen"])

        if on_dxvk():
            self.alt_enter_changes_nothing(program)
        else:
            self.alt_enter_takes_full_screen_and_activation_brings_it_back(program)
        print("\nswap chain events:", self.events(program))

        # Escape still ends the program as ever, leaving full screen on the way out.
        self.assertEqual(self.quit_with_escape(window), 0)
        self.assertEqual(self.events(program)[-1], "windowed")
        self.assertEqual(display_dimensions(self.env), dimensions_before)

    def alt_enter_takes_full_screen_and_activation_brings_it_back(self, program):
        # Alt+Enter takes it out of full screen (the pointer is over the window, so it has the
        # keyboard); the window is not activated again, so it stays so.
        xdotool(self.env, "key", "alt+Return")
        wait_until(lambda: self.events(program)[-1:] == ["windowed"], scaled(10), "Alt+Enter to leave full screen")
        time.sleep(0.5)
        self.assertEqual(self.events(program)[-1], "windowed")

        # Activated again: it goes back to full screen, over the whole screen.
        self.minimise_and_restore()
        wait_until(lambda: self.events(program)[-1:] == ["full screen"], scaled(10), "full screen to come back")
        self.assertEqual(self.run_window_tool("describe")["window"], FULL_SCREEN_WINDOW)
        self.screenshot("back-in-full-screen")
        # Nothing was asked of the swap chain while it stayed in full screen; the return set the
        # mode, then the state, then made the buffers again as they were (the flip model's two, at
        # the screen's size, the program's format, DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH: Wine's
        # own DXGI keeps no frame-latency waitable object and reports no flag for it).
        self.assertEqual(self.mode_calls(program), [
            "full screen", "windowed",
            "ResizeTarget", "SetFullscreenState 0x1", "full screen",
            f"ResizeBuffers 2 {SCREEN_WIDTH}x{SCREEN_HEIGHT} DXGI_FORMAT_R8G8B8A8_UNORM 0x2"])

    def alt_enter_changes_nothing(self, program):
        # DXVK: still full screen over the whole screen after Alt+Enter, and still drawing.
        xdotool(self.env, "key", "alt+Return")
        time.sleep(1.0)
        self.assertEqual(self.events(program), ["full screen"])
        self.assertEqual(self.run_window_tool("describe")["window"], FULL_SCREEN_WINDOW)
        window = self.find_main_window()
        first, _ = capture_window_timed(self.env, window)
        wait_until(lambda: capture_window_timed(self.env, window)[0].rgb != first.rgb, scaled(5),
                   "a new frame after Alt+Enter")
        self.screenshot("still-in-full-screen")


if __name__ == "__main__":
    unittest.main()
