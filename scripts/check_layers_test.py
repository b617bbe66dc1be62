#!/usr/bin/env python3
"""The layer check on small made-up trees: it must pass a clean one and name every fault."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")


def run_check(files, *flags):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        done = subprocess.run([sys.executable, SCRIPT, "--root", root, *flags],
                              capture_output=True, text=True, check=False)
        return done.returncode, done.stdout + done.stderr


CLEAN = {
    "base/settings.h": "#pragma once\n",
    "gfx/primitives.h": '#include "base/settings.h"\n',
    "gfx/primitives.cpp": '#include "gfx/primitives.h"\n#include "draw_target.h"\n',
    "gfx/draw_target.h": "#pragma once\n",
    "game/camera.cpp": '#include "gfx/primitives.h"\n#include <cmath>\n',
    "app/main_win32.cpp": '#include "game/camera.h"\n#include "hud/panel.h"\n',
}


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        status, output = run_check(CLEAN)
        self.assertEqual(status, 0, output)
        self.assertEqual(output, "")

    def test_include_of_a_higher_or_equal_level_fails(self):
        for path, include, message in [
            ("gfx/render.cpp", "app/render_scene.h", "gfx/ may not include app/render_scene.h"),
            ("gfx/render.cpp", "input/controls.h", "gfx/ may not include input/controls.h"),
            ("base/console.cpp", "gfx/device.h", "base/ may not include gfx/device.h"),
            ("textlib/font.cpp", "base/settings.h", "textlib/ may not include base/settings.h"),
            ("input/raw.cpp", "tests/native/fixture.h", "outside the product's folders"),
        ]:
            with self.subTest(path=path, include=include):
                status, output = run_check({**CLEAN, path: f'\n#include "{include}"\n'})
                self.assertEqual(status, 1, output)
                self.assertIn(f"{path}:2:", output)
                self.assertIn(message, output)

    def test_modules_that_include_each_other_fail(self):
        # The header of one and the Windows source of the other: still one module each.
        status, output = run_check({
            **CLEAN,
            "game/player.h": '#include "game/camera.h"\n',
            "game/camera.h": "#pragma once\n",
            "game/camera_win32.cpp": '#include "game/player.h"\n',
        })
        self.assertEqual(status, 1, output)
        self.assertIn("game/camera <-> game/player", output)

    def test_graph_counts_includes_between_folders_and_shows_cycles(self):
        status, output = run_check({**CLEAN, "gfx/render.cpp": '#include "app/main.h"\n'}, "--graph")
        self.assertEqual(status, 0, output)
        self.assertIn("gfx      -> app (1), base (1)", output)
        self.assertIn("app      -> game (1), hud (1)", output)
        self.assertIn("folder cycle: app <-> game <-> gfx", output)
        self.assertIn("1 include(s) against the layer order", output)


if __name__ == "__main__":
    unittest.main()
