"""Checks of the end-to-end harness's own decoding (no Wine, no display): the console transcript,
the message-box trace and the PPM images every end-to-end test relies on."""

import unittest

from vantorel_e2e import (HarnessError, Image, TerminalScreen, decode_wine_string, format_config,
                          parse_message_boxes, strip_escapes)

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
        self.assertEqual(Image.from_ppm(image.to_ppm()).rgb, rgb)
        with self.assertRaises(HarnessError):
            image.pixel(3, 0)


class ConfigTest(unittest.TestCase):

    def test_sections_render_as_ini_text(self):
        text = format_config({"display": {"Borderless": True, "WindowX": -20}, "game": {"Debug": 0}})
        self.assertEqual(text.split("\r\n"), ["[display]", "Borderless=1", "WindowX=-20", "",
                                              "[game]", "Debug=0", ""])


if __name__ == "__main__":
    unittest.main()
