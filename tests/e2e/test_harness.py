"""Checks of the end-to-end harness's own pieces: the console transcript, the message-box trace,
the screenshots' decoding and the saved pictures, the prefix clone every end-to-end test relies
on, the window search's retry and the entries CTest registers, all without Wine or a display; and,
with both, that Wine starts without address randomization and that a test ended by a signal leaves
nothing running."""

import errno
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib
from pathlib import Path
from unittest import mock

import list_tests
from vantorel_e2e import (ADDR_NO_RANDOMIZE, PREFIX_LINKED_FOLDERS, WINE_PREFIX, HarnessError, Image,
                          TerminalScreen, VantorelTestCase, _read_proc_stat, clone_prefix, decode_wine_string,
                          encode_png, format_config, image_from_zpixmap, is_live, matching_pixels,
                          parse_d3d11_loaded, parse_message_boxes, search_windows, strip_escapes,
                          swap_chain_events)

# Recorded from Wine's console on a pseudo-terminal: progress lines, then a frame-rate line that
# the program blanks ("\r", spaces, "\r") and rewrites, which Wine renders as CR + erase-to-end.
WINE_TRANSCRIPT = (
    "\x1b[?25l---> START OF DEBUG CONSOLE <---\r\r\n\x1b[?25h"
    "\x1b[?25lCreating main window handle...\x1b[?25h\x1b[?25l done\r\r\n\x1b[?25h"
    "\x1b[?25l60.000000 FPS (11) 3\x1b[K\x1b[?25h"
    "\x1b[?25l\r7.500000 FPS (2) 14\x1b[K\x1b[?25h"
    "Main loop\x1b[Cterminated!\r\r\n")


class ConsoleTranscriptTest(unittest.TestCase):

    def test_screen_shows_each_line_with_its_latest_text(self):
        screen = TerminalScreen()
        screen.feed(WINE_TRANSCRIPT)
        self.assertEqual(screen.text.split("\n"), [
            "---> START OF DEBUG CONSOLE <---",
            "Creating main window handle... done",
            "7.500000 FPS (2) 14Main loop terminated!",
        ])

    def test_stream_keeps_every_text_in_order_without_control_sequences(self):
        stream = strip_escapes(WINE_TRANSCRIPT)
        self.assertNotIn("\x1b", stream)
        self.assertLess(stream.index("60.000000 FPS (11) 3"), stream.index("\r7.500000 FPS (2) 14"))
        self.assertIn("Main loop terminated!", stream)

    def test_erase_and_cursor_moves_overwrite_in_place(self):
        cases = [
            ("abcdef\x1b[3D\x1b[K", "abc"),
            ("abcdef\r\x1b[2K", ""),
            ("ab\x1b[5Gx", "ab  x"),
            ("first\r\nsecond\x1b[1Ax", "first x\nsecond"),
        ]
        for raw, shown in cases:
            with self.subTest(raw=raw):
                screen = TerminalScreen()
                screen.feed(raw)
                self.assertEqual(screen.text, shown)


class MessageBoxTraceTest(unittest.TestCase):

    def test_trace_lines_give_the_box_texts_in_order(self):
        stderr = (
            "0084:fixme:hid:handle_IRP_MN_QUERY_ID Unhandled type 00000005\n"
            '0024:trace:msgbox:MSGBOX_OnInit L"Unable to compile shader from file.\\nError code: '
            'The system cannot find the file specified. (0x80070002)"\n'
            '0024:trace:msgbox:MSGBOX_OnInit L"Shaders initialization failed! Program will now terminate."\n')
        self.assertEqual(parse_message_boxes(stderr), [
            "Unable to compile shader from file.\nError code: The system cannot find the file "
            "specified. (0x80070002)",
            "Shaders initialization failed! Program will now terminate.",
        ])

    def test_wine_escapes_decode(self):
        self.assertEqual(decode_wine_string(r'a\"b\\c\td\r\n\00e9\20ac'), 'a"b\\c\td\r\n\u00e9\u20ac')


class Direct3DTraceTest(unittest.TestCase):

    def test_the_d3d11_dll_loaded_and_how(self):
        # As Wine writes them: backslashes doubled in its debug strings.
        cases = [
            (r'00d4:trace:loaddll:build_module Loaded L"C:\\windows\\system32\\kernelbase.dll" at 00006FFFFF: '
             'builtin\n'
             r'0024:00d8:trace:loaddll:build_module Loaded L"Z:\\tmp\\run-1\\d3d11.dll" at 0000000359050000: native',
             ("Z:\\tmp\\run-1\\d3d11.dll", "native")),
            (r'2878.1:00e0:trace:loaddll:build_module Loaded L"C:\\windows\\system32\\d3d11.dll" at '
             r'00000002C0000000: builtin', ("C:\\windows\\system32\\d3d11.dll", "builtin")),
            # Another DLL whose name ends in d3d11.dll is not it.
            (r'0024:trace:loaddll:build_module Loaded L"C:\\x\\myd3d11.dll" at 0000000100000000: native', None),
        ]
        for stderr, loaded in cases:
            with self.subTest(stderr=stderr):
                self.assertEqual(parse_d3d11_loaded(stderr), loaded)

    def test_swap_chain_events_from_wine_trace_and_from_dxvk_log_read_alike(self):
        box = re.compile(r"trace:msgbox:MSGBOX_OnInit")
        wine = ("0024:trace:dxgi:d3d11_swapchain_windowed_state_changed swapchain 0x1, windowed 0.\n"
                "0024:fixme:dxgi:something\n"
                "0024:trace:dxgi:d3d11_swapchain_windowed_state_changed swapchain 0x1, windowed 1.\n"
                '0024:trace:msgbox:MSGBOX_OnInit L"Unable to compile shader"\n')
        # Entering full screen logs the mode twice, leaving it a restore and a setting of that mode.
        dxvk = ("info:  Presenter: Actual swap chain properties:\n"
                "info:  Setting display mode: 1920x1080@0\n"
                "info:  Setting display mode: 1920x1080@0\n"
                "info:  Restoring display mode: 1920x1080@0\n"
                "info:  Setting display mode: 1920x1080@0\n"
                '0024:trace:msgbox:MSGBOX_OnInit L"Unable to compile shader"\n'
                "info:  Setting display mode: 1920x1080@0\n"
                "info:  Setting display mode: 1920x1080@0\n")
        self.assertEqual(swap_chain_events(wine, {"box": box}), ["full screen", "windowed", "box"])
        self.assertEqual(swap_chain_events(dxvk, {"box": box}), ["full screen", "windowed", "box", "full screen"])
        self.assertEqual(swap_chain_events(dxvk), ["full screen", "windowed", "full screen"])


class ImageTest(unittest.TestCase):

    def test_ppm_pixels_and_crop(self):
        # 3 x 2: red green blue / white black grey, with a comment in the header.
        rgb = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128])
        image = Image.from_ppm(b"P6\n# made by hand\n3 2\n255\n" + rgb)
        self.assertEqual((image.width, image.height), (3, 2))
        self.assertEqual(image.pixel(2, 0), (0, 0, 255))
        self.assertEqual(image.pixel(2, 1), (128, 128, 128))
        part = image.crop(1, 0, 5, 2)  # clipped to the image
        self.assertEqual((part.width, part.height), (2, 2))
        self.assertEqual(part.pixel(0, 1), (0, 0, 0))
        self.assertEqual(image.count((130, 126, 128), tolerance=2), 1)
        self.assertEqual(image.count((131, 128, 128), tolerance=2), 0)  # each channel on its own
        self.assertEqual(image.count((0, 0, 0)), 1)
        self.assertEqual(image.count((0, 0, 0), tolerance=255), 6)
        # Clipped to columns 0 and 1: the blue pixel in column 2 is left out.
        self.assertEqual(matching_pixels(image, -1, 0, 3, 9, lambda c: c[2] >= 128), [(0, 1)])
        self.assertEqual(matching_pixels(image, 0, 0, 3, 2, lambda c: c[2] >= 128), [(2, 0), (0, 1), (2, 1)])
        self.assertEqual(Image.from_ppm(image.to_ppm()).rgb, rgb)
        with self.assertRaises(HarnessError):
            image.pixel(3, 0)


def zpixmap(width, height, pixels, byte_order=0, bits_per_pixel=32, row_padding=0):
    """Pixel data as the X server sends it for a 24-bit TrueColor picture: pixels are 0xRRGGBB."""
    size = bits_per_pixel // 8

    def packed(value):
        data = value.to_bytes(4, "little")[:size]
        return data if byte_order == 0 else data[::-1]

    return b"".join(b"".join(packed(p) for p in pixels[y * width:(y + 1) * width]) + b"\0" * row_padding
                    for y in range(height))


class ScreenshotDecodingTest(unittest.TestCase):

    def test_byte_orders_pixel_sizes_and_padded_rows_give_the_same_picture(self):
        pixels = [0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000]
        expected = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 0x12, 0x34, 0x56, 255, 255, 255, 0, 0, 0])
        for byte_order, bits, padding in ((0, 32, 0), (1, 32, 0), (0, 32, 8), (0, 24, 3), (1, 24, 3)):
            with self.subTest(byte_order=byte_order, bits_per_pixel=bits, padding=padding):
                data = zpixmap(3, 2, pixels, byte_order, bits, padding)
                image = image_from_zpixmap(data, 3, 2, 3 * bits // 8 + padding, bits, byte_order)
                self.assertEqual((image.width, image.height), (3, 2))
                self.assertEqual(image.rgb, expected)

    def test_other_formats_and_short_data_are_refused(self):
        data = zpixmap(2, 2, [0] * 4)
        with self.assertRaises(HarnessError):
            image_from_zpixmap(data[:-4], 2, 2, 8, 32, 0)
        with self.assertRaises(HarnessError):
            image_from_zpixmap(data, 2, 2, 8, 16, 0)

    def test_saved_picture_is_a_png_of_the_same_pixels(self):
        rgb = bytes(range(2 * 3 * 3))
        png = encode_png(Image(3, 2, rgb))
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        chunks, position = {}, 8
        while position < len(png):
            length, kind = struct.unpack(">I4s", png[position:position + 8])
            body = png[position + 8:position + 8 + length]
            self.assertEqual(struct.unpack(">I", png[position + 8 + length:position + 12 + length])[0],
                             zlib.crc32(kind + body))
            chunks[kind] = body
            position += 12 + length
        self.assertEqual(struct.unpack(">IIBBBBB", chunks[b"IHDR"]), (3, 2, 8, 2, 0, 0, 0))
        rows = zlib.decompress(chunks[b"IDAT"])
        self.assertEqual(rows, b"\0" + rgb[:9] + b"\0" + rgb[9:])
        self.assertIn(b"IEND", chunks)


def make_prefix(folder: str) -> tuple[Path, Path, Path]:
    """A small prefix to clone (its registry and one built-in library), and where its clone goes:
    (base, clone, library)."""
    base, clone = Path(folder) / "base", Path(folder) / "clone"
    library = base / PREFIX_LINKED_FOLDERS[0] / "d3d11.dll"
    library.parent.mkdir(parents=True)
    library.write_bytes(b"MZ library")
    (base / "system.reg").write_text("WINE REGISTRY Version 2\n")
    return base, clone, library


class PrefixCloneTest(unittest.TestCase):

    def test_clone_links_the_libraries_and_copies_what_wine_writes(self):
        with tempfile.TemporaryDirectory() as folder:
            base, clone, library = make_prefix(folder)
            (base / "drive_c/windows/win.ini").write_text("[windows]\n")
            (base / "dosdevices").mkdir()
            os.symlink("../drive_c", base / "dosdevices/c:")

            clone_prefix(base, clone)
            cloned_library = clone / PREFIX_LINKED_FOLDERS[0] / "d3d11.dll"
            self.assertTrue(os.path.samefile(library, cloned_library))
            for copied in ("system.reg", "drive_c/windows/win.ini"):
                with self.subTest(copied):
                    self.assertEqual((clone / copied).read_bytes(), (base / copied).read_bytes())
                    self.assertFalse(os.path.samefile(base / copied, clone / copied))
            self.assertEqual(os.readlink(clone / "dosdevices/c:"), "../drive_c")
            # What the clone's Wine writes stays in the clone.
            (clone / "system.reg").write_text("changed")
            self.assertEqual((base / "system.reg").read_text(), "WINE REGISTRY Version 2\n")

    def test_registry_saves_under_way_are_left_out(self):
        # The base's server may save its registry while the clone is made: a temporary file that
        # is renamed, or a file that is gone by the time it is copied.
        with tempfile.TemporaryDirectory() as folder:
            base, clone = Path(folder) / "base", Path(folder) / "clone"
            base.mkdir()
            for name in ("system.reg", "user.reg", "reg16a00000.tmp"):
                (base / name).write_text("WINE REGISTRY Version 2\n")
            real_copy = shutil.copy2

            def copy_after_the_save(source, target, **kwargs):
                if Path(source).name == "user.reg":
                    Path(source).unlink()
                return real_copy(source, target, **kwargs)

            with mock.patch("vantorel_e2e.shutil.copy2", side_effect=copy_after_the_save):
                clone_prefix(base, clone)
            self.assertEqual(sorted(path.name for path in clone.iterdir()), ["system.reg"])

    def test_libraries_on_another_file_system_are_copied(self):
        # The machine's prefix (under ~/.cache) may sit on another file system than a build tree.
        with tempfile.TemporaryDirectory() as folder:
            base, clone, library = make_prefix(folder)
            cross_device = OSError(errno.EXDEV, "Invalid cross-device link")
            with mock.patch("vantorel_e2e.os.link", side_effect=cross_device):
                clone_prefix(base, clone)
            cloned_library = clone / PREFIX_LINKED_FOLDERS[0] / "d3d11.dll"
            self.assertEqual(cloned_library.read_bytes(), b"MZ library")
            self.assertFalse(os.path.samefile(library, cloned_library))
            # Any other failure to link is still a failure.
            shutil.rmtree(clone)
            with mock.patch("vantorel_e2e.os.link", side_effect=PermissionError(errno.EPERM, "denied")):
                with self.assertRaises(shutil.Error):
                    clone_prefix(base, clone)

    def test_a_folder_without_a_registry_is_no_prefix(self):
        with tempfile.TemporaryDirectory() as folder:
            with self.assertRaises(HarnessError):
                clone_prefix(Path(folder), Path(folder) / "clone")


# A test's process as the harness leaves it in the middle of a test: its display up, and its
# prefix's server and system processes started. It prints the display's two process ids and waits.
TEST_IN_PROGRESS = """
import sys, time
import vantorel_e2e as harness
display = harness.VirtualDisplay()
harness.start_wine(harness.wine_environment(display.name, prefix=harness.Path(sys.argv[1])))
print(display.process.pid, display.stub.pid, flush=True)
time.sleep(120)
"""


def is_gone(pid: int) -> bool:
    return not is_live(_read_proc_stat(pid))


def processes_of_prefix(prefix: Path) -> list[int]:
    marker = b"\0WINEPREFIX=" + bytes(prefix) + b"\0"
    found = []
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and marker in b"\0" + Path(f"/proc/{entry}/environ").read_bytes() \
                    and not is_gone(int(entry)):
                found.append(int(entry))
        except OSError:
            pass
    return found


class EndedBySignalTest(unittest.TestCase):
    """Ctrl-C, or the test command ended from outside, must not leave a test's display or Wine
    processes behind: they would keep the machine busy for every later run."""

    def test_display_and_wine_processes_end_with_the_test(self):
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal.Signals(number).name), tempfile.TemporaryDirectory() as folder:
                prefix = clone_prefix(WINE_PREFIX, Path(folder) / "prefix")
                test = subprocess.Popen([sys.executable, "-c", TEST_IN_PROGRESS, str(prefix)],
                                        cwd=Path(__file__).parent, stdout=subprocess.PIPE)
                try:
                    ready, _, _ = select.select([test.stdout], [], [], 60)
                    self.assertTrue(ready, "the display and Wine did not start within a minute")
                    display_pids = [int(pid) for pid in test.stdout.readline().split()]
                    self.assertEqual(len(display_pids), 2)
                    wine_pids = processes_of_prefix(prefix)
                    self.assertTrue(wine_pids, "no Wine process runs in the prefix")
                    # Each one, the prefix's desktop among them, started without address
                    # randomization, which Wine needs here to start every time.
                    for pid in wine_pids:
                        personality = int(Path(f"/proc/{pid}/personality").read_text(), 16)
                        self.assertTrue(personality & ADDR_NO_RANDOMIZE, f"process {pid}: {personality:#x}")

                    test.send_signal(number)
                    self.assertEqual(test.wait(timeout=60), 128 + number)
                    self.assertEqual([pid for pid in display_pids if not is_gone(pid)], [])
                    self.assertEqual(processes_of_prefix(prefix), [])
                finally:
                    # A check that failed before the signal: the child still cleans up after itself.
                    if test.poll() is None:
                        test.terminate()
                        try:
                            test.wait(timeout=30)
                        except subprocess.TimeoutExpired:
                            test.kill()
                            test.wait()
                    test.stdout.close()
                    subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=str(prefix)),
                                   stderr=subprocess.DEVNULL, timeout=30)


class WindowSearchTest(unittest.TestCase):
    """xdotool's search dies with BadWindow when a window goes away under it; that is no answer."""

    def test_a_search_that_died_of_an_x_error_is_made_again(self):
        died = subprocess.CompletedProcess(
            [], 1, b"", b"X Error of failed request:  BadWindow (invalid Window parameter)\n")
        found = subprocess.CompletedProcess([], 0, b"4194305\n", b"")
        nothing = subprocess.CompletedProcess([], 1, b"", b"")
        cases = [
            ([died, found], ["4194305"]),
            ([died, died, nothing], []),
            ([nothing], []),
        ]
        for answers, expected in cases:
            with self.subTest(answers=len(answers)), mock.patch("vantorel_e2e.run_tool", side_effect=answers) as tool:
                self.assertEqual(search_windows({}, "^Vantorel$"), expected)
                self.assertEqual(tool.call_count, len(answers))
        with mock.patch("vantorel_e2e.run_tool", return_value=died), self.assertRaises(HarnessError):
            search_windows({}, "^Vantorel$")


class ConfigTest(unittest.TestCase):

    def test_sections_render_as_ini_text(self):
        text = format_config({"display": {"Borderless": True, "WindowX": -20}, "game": {"Debug": 0}})
        self.assertEqual(text.split("\r\n"), ["[display]", "Borderless=1", "WindowX=-20", "",
                                              "[game]", "Debug=0", ""])


class ListedEntriesTest(unittest.TestCase):
    """What CTest registers (list_tests.py): every end-to-end test under exactly one entry, so
    that none runs twice and none is left out."""

    @staticmethod
    def entries_running(names, test_id):
        return [name for name in names if list_tests.covers(name, test_id)]

    def test_a_module_with_both_kinds_of_test_lists_its_plain_classes_apart(self):
        class PlainChecks(unittest.TestCase):
            def test_a(self):
                pass

            def test_b(self):
                pass

        class ProgramChecks(VantorelTestCase):
            def test_runs(self):
                pass

        class OtherPlainChecks(unittest.TestCase):
            def test_c(self):
                pass

        for cls, module in ((PlainChecks, "mixed"), (ProgramChecks, "mixed"), (OtherPlainChecks, "plain")):
            cls.__module__ = module
            cls.__qualname__ = cls.__name__  # as at a module's top level
        found = [PlainChecks("test_a"), PlainChecks("test_b"), ProgramChecks("test_runs"), OtherPlainChecks("test_c")]
        names = list_tests.entries(found)
        self.assertEqual(names, ["mixed.PlainChecks", "mixed.ProgramChecks", "plain"])
        for test in found:
            self.assertEqual(len(self.entries_running(names, test.id())), 1, test.id())

    def test_every_test_of_the_folder_runs_under_exactly_one_entry(self):
        found = list_tests.discover()
        self.assertFalse([test.id() for test in found if test.id().startswith("unittest.loader")])
        names = list_tests.entries(found)
        for test in found:
            with self.subTest(test=test.id()):
                self.assertEqual(len(self.entries_running(names, test.id())), 1, self.entries_running(names, test.id()))


if __name__ == "__main__":
    unittest.main()
