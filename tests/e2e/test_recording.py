"""End-to-end tests of recording a run and playing it back (--record, --replay, --timedemo) with the
real Vantorel.exe under Wine.

A run driven by XTest (walking, sprinting, turning, every mouse button, the wheel, held and tapped
keys, a minimise and a restore) is recorded, then replayed twice at its own frames and dt: every
digest matches both times, and the held final pictures of the two replays are the same, pixel for
pixel, outside the overlay (its figures are measurements). The first replay is recorded in turn,
and that recording replays with every digest matching as well. The recorded run's own last picture
is compared with the replays' where a capture can catch it: the spinning box turns on in the
recorded run until the window closes, so its area is left out there.

Bad recordings are refused before anything is played, naming the file and the byte offset: on
standard error in a timed run, in an "Error" box otherwise.
"""

import re
import struct
import time
import unittest
import zlib

from test_scene import BORDERLESS_800_600, HEIGHT, WIDTH, wait_for_first_frame
from vantorel_e2e import (VantorelTestCase, also_on_dxvk, capture_window_timed, save_png, scaled,
                          search_windows, wait_until)

CONFIG = {"display": dict(BORDERLESS_800_600["display"]), "game": {"Debug": 1}}
# The overlay's figures in the bottom-right corner (test_overlay.py), with a margin.
OVERLAY_AREA = (WIDTH - 272, HEIGHT - 236, 272, 236)
# The spinning box above the origin, wherever this run leaves the camera: found by comparing a
# recorded run's two last captures (it is the only thing that moves once input has stopped), with
# this margin around the pixels that changed.
SPIN_MARGIN = 12
SUMMARY = re.compile(r"Replay: (\d+) of (\d+) frames played; (.*)")
HOLDING = "Replay: the last recorded frame was played; the picture holds until the run's time is up."
# Long enough for a replay on a busy machine; the test ends each replay with Escape once it holds.
REPLAY_SECONDS = "600"


# What each input of a frame record holds after its type byte (docs/recording-format.md).
INPUT_SIZES = {1: 40, 2: 16, 3: 0, 4: 28, 5: 4, 6: 8}
WM_SIZE, WM_SETFOCUS, WM_KILLFOCUS, WM_ACTIVATE = 0x0005, 0x0007, 0x0008, 0x0006
SIZE_MINIMIZED, SIZE_RESTORED = 1, 0


def recorded_inputs(data: bytes) -> list:
    """(frame, type, body bytes) of every input of a recording, read by the format's table."""
    inputs, at = [], 72
    while True:
        tag, size = struct.unpack_from("<II", data, at)
        if tag != 0x454D5246:
            return inputs
        frame_number, _, count = struct.unpack_from("<IdI", data, at + 8)
        offset = at + 8 + 16
        for _ in range(count):
            kind = data[offset]
            inputs.append((frame_number, kind, data[offset + 1:offset + 1 + INPUT_SIZES[kind]]))
            offset += 1 + INPUT_SIZES[kind]
        at += 8 + size + 4


def inside(area, x, y):
    left, top, width, height = area
    return left <= x < left + width and top <= y < top + height


def differing_pixels(first, second, leave_out=()):
    """(x, y) of the pixels that differ between two window pictures outside the areas left out."""
    return [(x, y) for y in range(first.height) for x in range(first.width)
            if not any(inside(area, x, y) for area in leave_out) and first.pixel(x, y) != second.pixel(x, y)]


def bounding_box(points, margin=2):
    xs, ys = [x for x, _ in points], [y for _, y in points]
    return (min(xs) - margin, min(ys) - margin, max(xs) - min(xs) + 1 + 2 * margin,
            max(ys) - min(ys) + 1 + 2 * margin)


class RecordingTest(VantorelTestCase):

    def still_window(self, window, name):
        """A capture of the window once two captures a second apart agree outside the overlay and
        the spinning box would let them (the display can lag by most of a second)."""
        time.sleep(1.0)
        first, _ = capture_window_timed(self.env, window)
        time.sleep(1.0)
        second, _ = capture_window_timed(self.env, window)
        save_png(second, self.artifacts / f"{name}.png")
        return first, second

    def record_run(self):
        """Records a run driven by XTest; returns its last two captures (a second apart)."""
        self.move_pointer(WIDTH // 2, HEIGHT // 2)
        program = self.start_program(config=CONFIG, args=["--record", "run.vrec"])
        window = self.find_main_window()
        wait_for_first_frame(self, window)
        time.sleep(1.0)
        # The middle button turns the view home (towards the turning box) while it is held.
        self.button_down(2)
        time.sleep(0.3)
        self.button_up(2)
        # Turning: relative motion in several steps apart in time.
        for step in range(4):
            self.move_pointer_by(-12, 0)
            time.sleep(0.1)
        # Walking forward, then sprinting back with Shift held, then strafing.
        self.key_down("w")
        time.sleep(0.4)
        self.key_up("w")
        self.key_down("Shift_L")
        time.sleep(0.2)
        self.key_down("s")
        time.sleep(0.3)
        self.key_up("s")
        self.key_up("Shift_L")
        self.key_down("a")
        time.sleep(0.25)
        self.key_up("a")
        # Tapped keys: jump and action, pressed and let go at once.
        self.key("space", "e")
        # A right-button drag zooms out, the left button is only shown, the wheel zooms in and out.
        self.button_down(3)
        for step in range(3):
            self.move_pointer_by(0, 10)
            time.sleep(0.1)
        self.button_up(3)
        self.click(1)
        self.scroll(1)
        self.scroll(-2)
        # Held across a minimise and a restore: the focus goes and comes back meanwhile.
        self.key_down("d")
        time.sleep(0.2)
        self.run_window_tool("minimize")
        self.assertEqual(self.run_window_tool("describe")["iconic"], "1")
        time.sleep(0.5)
        self.key_up("d")
        self.run_window_tool("restore")
        self.assertEqual(self.run_window_tool("describe")["iconic"], "0")
        self.move_pointer_into(window)
        self.key_down("w")
        time.sleep(0.3)
        self.key_up("w")
        # Let every glide settle before the last pictures.
        time.sleep(2.0)
        before_last, last = self.still_window(window, "recorded-run")
        self.assertEqual(self.quit_with_escape(window), 0)
        self.assertTrue((program.folder / "run.vrec").is_file(), program.console_text)
        self.assertIn("Recording: ", program.console_text)
        return program.folder / "run.vrec", before_last, last

    def replay(self, recording, record_to=None, live_input=False):
        """Replays recording (and records it in turn); with live_input, keys, buttons, the wheel
        and motion are given meanwhile, which the replay must ignore. Returns the held last
        picture, the console's summary match and the program."""
        args = ["--replay", "run.vrec", "--seconds", REPLAY_SECONDS]
        if record_to:
            args += ["--record", record_to]
        self.move_pointer(WIDTH // 2, HEIGHT // 2)
        program = self.start_program(config=CONFIG, args=args, files={"run.vrec": recording.read_bytes()})
        window = self.find_main_window()
        if live_input:
            wait_for_first_frame(self, window)
            self.move_pointer_into(window)
            self.key_down("s")
            self.move_pointer_by(30, -20)
            self.click(3)
            self.scroll(-2)
            time.sleep(0.3)
            self.key_up("s")
            self.key("space")
        program.wait_for_console(HOLDING, timeout=scaled(300))
        _, held = self.still_window(window, f"replay-{self._runs}")
        self.assertEqual(self.quit_with_escape(window), 0)
        summary = SUMMARY.search(program.console_text)
        self.assertIsNotNone(summary, program.console_text)
        return held, summary, program

    @also_on_dxvk
    def test_a_recorded_run_replays_twice_with_every_digest_matching_and_the_same_pictures(self):
        recording, before_last, last = self.record_run()
        size = recording.stat().st_size

        # The recording holds what XTest did: keys down and up, the wheel, the three buttons, the
        # focus going and coming back and the minimised stretch.
        inputs = recorded_inputs(recording.read_bytes())
        keys = {(struct.unpack_from("<H", body, 6)[0], struct.unpack_from("<I", body, 8)[0])
                for _, kind, body in inputs if kind == 2}
        for key in (0x57, 0x53, 0x41, 0x44, 0x10, 0x20, 0x45):  # W S A D Shift Space E
            self.assertIn((key, 0x100), keys)
            # D was let go while the window was minimised: its release is the focus's loss.
            if key != 0x44:
                self.assertIn((key, 0x101), keys)
        button_flags = 0
        for _, kind, body in inputs:
            if kind == 1:
                button_flags |= struct.unpack_from("<H", body, 2)[0]
        self.assertEqual(button_flags & 0x43F, 0x43F, f"button flags seen: {button_flags:#x}")
        events = [struct.unpack_from("<II", body) for _, kind, body in inputs if kind == 6]
        self.assertIn((WM_SIZE, SIZE_MINIMIZED), events)
        self.assertIn((WM_SIZE, SIZE_RESTORED), events)
        self.assertIn(WM_KILLFOCUS, [message for message, _ in events])
        self.assertIn(WM_SETFOCUS, [message for message, _ in events])

        first, summary, program = self.replay(recording, record_to="again.vrec")
        frames = int(summary.group(2))
        self.assertGreater(frames, 30)
        self.assertEqual(summary.group(0), f"Replay: {frames} of {frames} frames played; every digest matched.",
                         program.console_text)
        self.assertNotIn("differs from the recording", program.console_text)
        # Recorded in turn, the replay is the same file: the same inputs at the same frames with
        # the same dt, and the same digests.
        again = (program.folder / "again.vrec").read_bytes()
        self.assertEqual(len(again), size)
        self.assertTrue(again == recording.read_bytes(), "the replay recorded in turn differs from the recording")

        # Live input during the second replay changes nothing of it.
        second, summary, program = self.replay(recording, live_input=True)
        self.assertEqual(summary.group(0), f"Replay: {frames} of {frames} frames played; every digest matched.",
                         program.console_text)

        # The scene and the panels the two replays hold are the same, outside the overlay.
        differing = differing_pixels(first, second, [OVERLAY_AREA])
        self.assertEqual(differing, [], f"{len(differing)} pixels differ between the two replays, the first at "
                                        f"{differing[:5]}")

        # The recorded run's last picture: only the spinning box moves once input has stopped.
        # The two captures show the box at two angles; at a third (the replay's) its outline may
        # reach a few pixels beyond both, so the area left out has a margin.
        spinning = differing_pixels(before_last, last, [OVERLAY_AREA])
        leave_out = [OVERLAY_AREA] + ([bounding_box(spinning, margin=SPIN_MARGIN)] if spinning else [])
        differing = differing_pixels(last, first, leave_out)
        self.assertEqual(differing, [], f"{len(differing)} pixels differ between the recorded run and its replay, "
                                        f"the first at {differing[:5]} (left out: {leave_out})")

        # The replay recorded in turn replays as well, as fast as it goes.
        timed = self.start_program(config=CONFIG, args=["--replay", "again.vrec", "--timedemo"],
                                   files={"again.vrec": again})
        self.assertEqual(timed.wait_for_exit(scaled(300)), 0)
        self.assertIn(f"Replay: {frames} of {frames} frames played; every digest matched.", timed.console_text)
        self.assertRegex(timed.console_text, r"Timedemo: \d+ frames in [0-9.]+ s, [0-9.]+ FPS mean, 1% low [0-9.]+ "
                                             r"FPS, 99th percentile frame time [0-9.]+ ms")


def header(version=1, settings=b"\x01\x00\x00\x00\x00\x00\x00\x00" + struct.pack("<ff", 0.5, 0.5) +
           struct.pack("<7i", 0x57, 0x53, 0x41, 0x44, 0xA0, 0x20, 0x45)):
    body = b"VNTRLREC" + struct.pack("<IIHHHH", version, 72, 0, 1, 0, 0) + settings
    return body + struct.pack("<I", zlib.crc32(body))


def record(tag, payload):
    body = struct.pack("<II", tag, len(payload)) + payload
    return body + struct.pack("<I", zlib.crc32(body))


def frame(index, dt=0.016, digest=b"\x00" * 40):
    return record(0x454D5246, struct.pack("<IdI", index, dt, 0) + digest)


def end(count):
    return record(0x52444E45, struct.pack("<QQ", count, 0))


GOOD = header() + frame(0) + frame(1) + end(2)
BAD_FILES = [
    # name, bytes, the reason's words, the offset
    ("cut short", GOOD[:-5], "cut short", len(GOOD) - 28),
    ("not a recording", b"[display]\r\nWindowWidth=800\r\n", "not a Vantorel recording", 0),
    ("later version", header(version=2) + end(0), "later version", 8),
    ("damaged frame", GOOD[:80] + bytes([GOOD[80] ^ 0x10]) + GOOD[81:], "damaged (checksum)", 72),
    ("forged count", header() + frame(0) + end(5), "frame count does not match", 72 + 68 + 8),
    ("empty", b"", "not a Vantorel recording", 0),
]


class BadRecordingTest(VantorelTestCase):

    def test_bad_recordings_in_a_timed_run_go_to_standard_error_and_nothing_plays(self):
        for name, content, reason, offset in BAD_FILES:
            with self.subTest(name):
                program = self.start_program(config=BORDERLESS_800_600, args=["--replay", "bad.vrec", "--seconds", "5"],
                                             files={"bad.vrec": content}, message_boxes=True)
                self.assertEqual(program.wait_for_exit(scaled(60)), 0)
                expected = f'The recording "bad.vrec" cannot be played: '
                self.assertIn(expected, program.stderr_text)
                line = next(line for line in program.stderr_text.splitlines() if expected in line)
                self.assertIn(reason, line)
                self.assertTrue(line.endswith(f", at byte {offset}."), line)
                self.assertEqual(program.message_boxes, [])
                # Nothing was played: the program ended before its window opened.
                self.assertEqual(search_windows(self.env, "^Vantorel$"), [])

    def test_a_bad_recording_is_shown_in_a_box_when_someone_watches(self):
        program = self.start_program(config=BORDERLESS_800_600, args=["--replay", "bad.vrec"],
                                     files={"bad.vrec": GOOD[:-5]}, message_boxes=True)
        text = program.wait_for_message_box()
        self.assertEqual(text, f'The recording "bad.vrec" cannot be played: the file ends inside a record (cut short), '
                               f'at byte {len(GOOD) - 28}.')
        self.assertEqual(search_windows(self.env, "^Vantorel$"), [])
        program.close_message_box()
        self.assertEqual(program.wait_for_exit(), 0)

    def test_a_recording_that_cannot_be_created_in_a_timed_run_goes_to_standard_error_and_the_run_goes_on(self):
        program = self.start_program(config=BORDERLESS_800_600,
                                     args=["--record", r"no-such-folder\run.vrec", "--seconds", "2"],
                                     message_boxes=True)
        self.assertEqual(program.wait_for_exit(scaled(60)), 0)
        text = program.stderr_text.replace("\r", "")
        self.assertIn('Unable to create the recording "no-such-folder\\run.vrec".\nError code: ', text)
        self.assertIn("(0x80070003)\nThe program runs without recording.", text)  # the path was not found
        self.assertEqual(program.message_boxes, [])
        self.assertFalse((program.folder / "no-such-folder").exists())

    def test_a_missing_recording_names_the_file_and_the_system_error(self):
        program = self.start_program(config=BORDERLESS_800_600, args=["--replay", "missing.vrec", "--seconds", "5"])
        self.assertEqual(program.wait_for_exit(scaled(60)), 0)
        self.assertIn('Unable to read the recording "missing.vrec".\nError code: ', program.stderr_text.replace("\r", ""))
        self.assertIn("(0x80070002)", program.stderr_text)


if __name__ == "__main__":
    unittest.main()
