"""End-to-end test of Vantorel.exe on a desktop scaled to 150 % (144 DPI): the program declares
itself DPI aware through its embedded manifest, and its window and client area keep the pixel
sizes the configuration gives.

The DPI is set once in the registry (LogPixels) of a prefix of its own, made by
tools/make_scaled_prefix.py before the test (a CTest fixture) and named by WINEPREFIX; every other
test's prefix stays at 96 DPI. Wine's activation-context trace (actctx) shows which manifest the
program's process reads from its own executable and the settings it finds there. Wine 8 does not
stretch the windows of a program that declares nothing either, so the sizes alone would not tell
the two apart: the trace is what shows the declaration taking effect.
"""

import re
import unittest

from test_scene import wait_for_first_frame
from vantorel_e2e import VantorelTestCase

SCALED_DPI = 144
MANIFEST_LOOKUP = re.compile(r"^([0-9a-f]{4}):trace:actctx:get_manifest_in_module looking for res #0001 "
                             r"in module \S+ L\"[^\"]*\\\\Vantorel\.exe\"", re.M)
SETTING = re.compile(r'trace:actctx:parse_settings_elem got L"(\w+)" L"([^"]*)"')


class ScaledDesktopTest(VantorelTestCase):

    def test_window_keeps_its_pixel_sizes_and_declares_per_monitor_awareness(self):
        cases = [
            # config, expected outer window (x, y, width, height), client (width, height) or None
            ({"Borderless": 1, "WindowX": 100, "WindowY": 50, "WindowWidth": 800, "WindowHeight": 600},
             (100, 50, 800, 600), (800, 600)),
            # Windowed: the outer window has the configured size; the frame's share depends on the
            # system's metrics at this DPI.
            ({"WindowX": 0, "WindowY": 0, "WindowWidth": 1024, "WindowHeight": 768}, (0, 0, 1024, 768), None),
        ]
        for display, outer, client in cases:
            with self.subTest(**display):
                program = self.start_program(config={"display": display}, trace=["actctx"])
                window = self.find_main_window()
                wait_for_first_frame(self, window)
                state = self.run_window_tool("describe")
                self.screenshot(f"scaled-{outer[2]}x{outer[3]}", window)
                self.assertEqual(state["system_dpi"], str(SCALED_DPI), "the desktop is not scaled")
                self.assertEqual(state["window_dpi"], str(SCALED_DPI))
                self.assertEqual(tuple(int(n) for n in state["window"].split(",")), outer)
                if client:
                    self.assertEqual(tuple(int(n) for n in state["client"].split(",")), client)
                    # The X window is the client area: the same pixels on the screen.
                    self.assertEqual((window.x, window.y, window.width, window.height), outer)

                # The settings the program's own process read from its executable's manifest.
                stderr = program.stderr_text
                lookup = MANIFEST_LOOKUP.search(stderr)
                self.assertIsNotNone(lookup, "the program's process read no manifest of its own")
                thread = lookup.group(1)
                settings = dict(SETTING.findall("\n".join(line for line in stderr.splitlines()
                                                          if line.startswith(thread + ":"))))
                self.assertEqual(settings.get("dpiAware"), "true/pm", settings)
                self.assertEqual(settings.get("dpiAwareness"), "PerMonitorV2,PerMonitor", settings)
                self.assertEqual(self.quit_with_escape(window), 0)


if __name__ == "__main__":
    unittest.main()
