#!/usr/bin/env python3
"""Makes bench/recordings/walk.vrec, the run that `scripts/bench-fps.sh --timedemo` plays: the real
Vantorel.exe (build/windows) under Wine on a private virtual display, recorded with --record while
xdotool walks the player round a square, turns the view, zooms with the wheel and a right-button
drag and taps the jump and action keys, for about twenty seconds; then Escape.

    python3 bench/recordings/make_bench_recording.py [OUTPUT]

The recording holds its frames' dt and inputs, so a timedemo of it draws the same frames on any
machine and either Direct3D 11. Make it again only when the recording format changes (a recording
of another format version is refused), and say so in the commit: the benchmark's frames change.
"""

import shutil
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests/e2e"))
import vantorel_e2e as e2e  # noqa: E402

WIDTH, HEIGHT = 800, 600
CONFIG = {"display": {"Borderless": 1, "WindowX": 0, "WindowY": 0, "WindowWidth": WIDTH, "WindowHeight": HEIGHT}}


def main() -> int:
    output = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent / "walk.vrec")
    display = e2e.VirtualDisplay()
    folder = Path(tempfile.mkdtemp(prefix="vantorel-recording-"))
    program = None
    try:
        env = e2e.wine_environment(display.name)
        e2e.start_wine(env)
        e2e.prepare_run_folder(folder, config=CONFIG)
        e2e.xdotool(env, "mousemove", str(WIDTH // 2), str(HEIGHT // 2))
        program = e2e.ProgramRun(folder, display.name, args=["--record", "walk.vrec"])
        e2e.wait_until(lambda: e2e.first_window(env, "^Vantorel$"), 60, "the main window")
        time.sleep(3)

        def hold(key, seconds):
            e2e.xdotool(env, "keydown", key, "sleep", str(seconds), "keyup", key)

        def turn(dx, steps=6):
            for _ in range(steps):
                e2e.xdotool(env, "mousemove_relative", "--", str(dx), "0")
                time.sleep(0.08)

        for side in range(4):
            hold("w", 1.2)
            turn(-15)
            e2e.xdotool(env, "key", "space")
            hold("Shift_L", 0.1)
            e2e.xdotool(env, "keydown", "Shift_L", "keydown", "d", "sleep", "0.6", "keyup", "d", "keyup", "Shift_L")
            e2e.xdotool(env, "click", "4" if side % 2 == 0 else "5")
            e2e.xdotool(env, "mousedown", "3")
            for _ in range(3):
                e2e.xdotool(env, "mousemove_relative", "--", "0", "8")
                time.sleep(0.08)
            e2e.xdotool(env, "mouseup", "3")
            e2e.xdotool(env, "key", "e")
            time.sleep(0.5)
        e2e.xdotool(env, "mousedown", "2", "sleep", "1.0", "mouseup", "2")
        time.sleep(1.5)
        e2e.xdotool(env, "key", "Escape")
        if program.wait_for_exit(60) != 0:
            raise SystemExit(f"Vantorel.exe ended with {program.exit_code}:\n{program.console_text}")
        shutil.copy2(folder / "walk.vrec", output)
        print(f"{output}: {output.stat().st_size} bytes")
        return 0
    finally:
        if program is not None:
            program.stop()
        display.stop()
        e2e.end_everything_started()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
