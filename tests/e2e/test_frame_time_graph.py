"""End-to-end tests of the overlay's frame-time graph (FrameTimeGraph=1), run against the real
Vantorel.exe under Wine: the graph stands above the overlay in the bottom-right corner and nothing
else of the picture changes against a run without it; a stall of the program, caused from outside
by stopping its process for a moment, shows as a frame beyond the scale (a marker above the plot)
that then moves to the left as newer frames come in.

The window is borderless, 1600 x 900 at (0, 0), so all three panels are inside it and window
pixels are back-buffer pixels. Screen-space positions (origin at the centre, +y up) are turned
into window pixels with screen_to_pixel. The stall is told apart from the slow frames of a busy
machine with the program's own frame log: the markers of each screenshot are matched with the
frames the log has beyond the scale.
"""

import csv
import math
import os
import shutil
import signal
import statistics
import time
import unittest

from test_overlay import FRAME_COLOR, SHADE, ink
from test_panels import BORDERLESS_1600_900, HEIGHT, WIDTH
from test_scene import (CLEAR, SETTLE_SECONDS, TURNING_BOX_HALF, TURNING_BOX_HEIGHT, project,
                        wait_for_first_frame)
from vantorel_e2e import (VantorelTestCase, capture_window_timed, color_near, save_png, scaled,
                          screen_to_pixel, unorm8, wait_until)

W, H = WIDTH, HEIGHT

GRAPH_ON = {"display": {**BORDERLESS_1600_900["display"], "FrameTimeGraph": 1}}
GRAPH_OFF = {"display": {**BORDERLESS_1600_900["display"], "FrameTimeGraph": 0}}

SCALE_MS = 50.0  # the top of the plot
PIXELS_PER_MS = 2.0  # over its 100 pixels
RING = 240  # frames the graph shows
SLOT_STEP = 200 / (RING - 1)

LINE = unorm8(0.45, 1.0, 0.45)
GPU_LINE = unorm8(0.4, 0.7, 1.0)
MARKER = unorm8(1.0, 0.45, 0.1)
# White at 0.3 over the shade.
GUIDE = tuple(round(255 * 0.3 + s * 0.7) for s in SHADE)
TEXT_HEIGHT = 12
STALL_SECONDS = 0.6


class GraphLayout:
    """Where the graph stands in a borderless window of the given size, in window pixels: the
    plot is 200 x 100 from (OX - 260, OY + 224) in screen space, where (OX, OY) is the window's
    bottom-right corner; markers stand from 1.5 to 7.5 pixels above its top edge; the text line's
    top is 218 pixels above the window's bottom edge."""

    def __init__(self, width, height):
        self.width = width
        ox, oy = width / 2, -height / 2
        self.plot_bottom, self.plot_top = oy + 224, oy + 324  # screen space
        self.left, self.bottom = screen_to_pixel(width, height, ox - 260, self.plot_bottom)
        self.right, self.top = screen_to_pixel(width, height, ox - 60, self.plot_top)
        self.marker_rows = (screen_to_pixel(width, height, 0, self.plot_top + 7.5)[1],
                            screen_to_pixel(width, height, 0, self.plot_top + 1.5)[1])
        self.text_top = height - 218
        # The legend's text line, above the markers.
        self.legend_top = height - 346
        # Everything the graph may draw on, (x, y, width, height): the legend above it, the
        # outline's half outside the plot, and the markers, whose 6-pixel bases reach 3 pixels
        # beyond the plot's edges for the oldest and the newest frame, with a pixel to spare.
        self.area = (self.left - 4, self.legend_top - 1, self.right - self.left + 9,
                     self.text_top + TEXT_HEIGHT + 2 - (self.legend_top - 1))
        self.interior = (self.left + 1, self.top + 1, self.right - self.left - 2, self.bottom - self.top - 2)

    def slot_x(self, slot):
        """Window x (a float) of slot 0 to 239 of the ring, the newest at 239."""
        return self.width - 260 + slot * SLOT_STEP

    def predicted_marker_columns(self, frame_ms, newest):
        """The columns the markers cover when the ring holds the logged frames up to row newest
        of the frame log (frame_ms by row). The ring never holds row 0: the first frame only
        sets its mark."""
        first = max(1, newest - RING + 1)
        count = newest - first + 1
        columns = set()
        for row in range(first, newest + 1):
            if frame_ms[row] > SCALE_MS:
                x = self.slot_x(RING - count + row - first)
                # Pixels whose centres lie inside the marker's 6-pixel base.
                columns.update(range(math.ceil(x - 3.5), math.floor(x + 2.5) + 1))
        return columns

    def row_of(self, milliseconds):
        """The window row of a duration on the plot's scale."""
        return self.bottom - round(milliseconds * PIXELS_PER_MS)

    def marker_columns(self, image):
        """Columns of the marker rows that show a marker."""
        area = (self.left - 4, self.marker_rows[0], self.right - self.left + 9,
                self.marker_rows[1] - self.marker_rows[0] + 1)
        return sorted({x for x, _ in pixels_in(image, area, lambda c: color_near(c, MARKER, 8))})


LAYOUT = GraphLayout(W, H)
# What changes from frame to frame without the graph: the overlay below it (its numbers, bars and
# CPU graph; "Max" reaches a little right of the others) and the turning box.
OVERLAY_AREA = (W - 265, H - 203, 235, 180)


def turning_box_area():
    """A rectangle around every silhouette the turning box can have, in window pixels."""
    xs, ys = [], []
    reach = TURNING_BOX_HALF * math.sqrt(2)
    for angle in range(0, 360, 5):
        a = math.radians(angle)
        for y in (TURNING_BOX_HEIGHT - TURNING_BOX_HALF, TURNING_BOX_HEIGHT + TURNING_BOX_HALF):
            px, py = project((reach * math.cos(a), y, reach * math.sin(a)), W, H)
            xs.append(px)
            ys.append(py)
    x0, y0 = int(min(xs)) - 3, int(min(ys)) - 3
    return (x0, y0, int(max(xs)) + 4 - x0, int(max(ys)) + 4 - y0)


def inside(area, x, y):
    ax, ay, aw, ah = area
    return ax <= x < ax + aw and ay <= y < ay + ah


def differing_pixels(a, b, masks):
    """(x, y) of every pixel where the two images differ, outside the masks."""
    found = []
    stride = a.width * 3
    for row in range(a.height):
        line_a = a.rgb[row * stride:(row + 1) * stride]
        line_b = b.rgb[row * stride:(row + 1) * stride]
        if line_a == line_b:
            continue
        for column in range(a.width):
            if line_a[column * 3:column * 3 + 3] != line_b[column * 3:column * 3 + 3] and \
                    not any(inside(mask, column, row) for mask in masks):
                found.append((column, row))
    return found


def pixels_in(image, area, predicate):
    x, y, width, height = area
    return [(column, row) for row in range(y, y + height) for column in range(x, x + width)
            if predicate(image.pixel(column, row))]


class FrameTimeGraphTest(VantorelTestCase):

    def start_settled(self, config, args=()):
        """Starts the program, waits for its first frame and for the camera's glide to end."""
        self.move_pointer(W // 2, H // 2)
        self.start_program(config=config, args=args)
        window = self.find_main_window()
        self.assertEqual((window.x, window.y, window.width, window.height), (0, 0, W, H))
        wait_for_first_frame(self, window)
        time.sleep(SETTLE_SECONDS * 2)
        return window

    def test_graph_stands_above_the_overlay_and_nothing_else_changes(self):
        graph = LAYOUT
        window = self.start_settled(GRAPH_OFF)
        without, _ = capture_window_timed(self.env, window)
        save_png(without, self.artifacts / "graph-off.png")
        self.end_program()

        window = self.start_settled(GRAPH_ON)
        # The text line shows figures once a second of frames has closed.
        time.sleep(1.5)
        with_graph, _ = capture_window_timed(self.env, window)
        save_png(with_graph, self.artifacts / "graph-on.png")

        # Without the graph its area shows the scene behind it (the clear colour, crossed by the
        # front edge of the ground grid) and nothing of the graph's colours.
        graph_colours = pixels_in(without, graph.area, lambda c: any(
            color_near(c, colour, 3) for colour in (LINE, MARKER, GUIDE, SHADE, FRAME_COLOR)) or ink(c))
        self.assertEqual(graph_colours[:20], [], "the graph's colours without the graph")
        clear = pixels_in(without, graph.area, lambda c: color_near(c, CLEAR))
        self.assertGreater(len(clear), graph.area[2] * graph.area[3] * 0.95, "the clear colour behind the graph")

        # With it: the shade inside the plot, crossed by the line and the two guide lines.
        interior = graph.interior
        shade = pixels_in(with_graph, interior, lambda c: color_near(c, SHADE, 2))
        self.assertGreater(len(shade), interior[2] * interior[3] // 2, "the plot's shade")
        line = pixels_in(with_graph, interior, lambda c: color_near(c, LINE, 8))
        self.assertGreater(len(line), 100, "the line through the frame times")
        # The second line, through the GPU's times, in its own colour; below the frame line's
        # pixels, since a frame's GPU work is a part of it.
        gpu = pixels_in(with_graph, interior, lambda c: color_near(c, GPU_LINE, 8))
        self.assertGreater(len(gpu), 100, "the line through the GPU times")
        self.assertGreater(statistics.median(y for _, y in gpu), statistics.median(y for _, y in line),
                           "the GPU line below the frame line")
        # The newest frame stands at the right edge: its line, or, beyond the scale (where the
        # line runs under the outline), its marker.
        newest = max([x for x, _ in line] + graph.marker_columns(with_graph))
        self.assertGreaterEqual(newest, graph.right - 3, "the newest frame at the right edge")
        for guide_ms in (1000 / 60, 1000 / 30):
            rows = (interior[0], graph.row_of(guide_ms) - 1, interior[2], 3)
            guide = {x for x, _ in pixels_in(with_graph, rows, lambda c: color_near(c, GUIDE, 4))}
            # The line crosses the guides wherever frames go past them, a dense run on a busy machine.
            self.assertGreater(len(guide), 60, f"the guide line at {guide_ms:.1f} ms")
        # The outline in the overlay's frame colour, on all four edges.
        x0, y0, x1, y1 = graph.left, graph.top, graph.right, graph.bottom
        for x, y in [((x0 + x1) // 2, y0), ((x0 + x1) // 2, y1), (x0, (y0 + y1) // 2), (x1, (y0 + y1) // 2)]:
            near = pixels_in(with_graph, (x - 1, y - 1, 3, 3), lambda c: color_near(c, FRAME_COLOR, 3))
            self.assertTrue(near, f"outline near ({x}, {y})")
        # The text line under the plot.
        text = pixels_in(with_graph, (W - 260, graph.text_top, 200, TEXT_HEIGHT), ink)
        self.assertGreater(len(text), 60, "the 99th-percentile and worst line")
        legend = pixels_in(with_graph, (W - 260, graph.legend_top, 200, TEXT_HEIGHT), ink)
        self.assertGreater(len(legend), 60, "the legend above the graph")

        # Nothing else differs from the run without the graph, but for what moves in every frame.
        masks = [graph.area, OVERLAY_AREA, turning_box_area()]
        changed = differing_pixels(without, with_graph, masks)
        self.assertEqual(changed[:20], [], f"{len(changed)} pixels changed outside the graph")
        # The overlay below still starts with its first text line in its place.
        self.assertGreater(len(pixels_in(with_graph, (W - 260, H - 200, 100, 12), ink)), 25, "the FPS line")

    def test_a_stall_shows_a_peak_beyond_the_scale_that_moves_left(self):
        graph = LAYOUT
        # The frame log tells afterwards what the program itself measured, frame by frame.
        window = self.start_settled(GRAPH_ON, args=["--frame-log", "frames.csv"])
        program = self.program
        pid = wait_until(program.windows_process_id, scaled(10), "the program's own process")
        time.sleep(1.0)

        # The stall: the whole process stopped for 0.6 s, as a hitch of the system would.
        os.kill(pid, signal.SIGSTOP)
        try:
            time.sleep(STALL_SECONDS)
        finally:
            os.kill(pid, signal.SIGCONT)
        resumed = time.monotonic()
        # Soon after: the stalled frame near the right edge. A second later: further left.
        time.sleep(0.3)
        after, after_taken = capture_window_timed(self.env, window)
        save_png(after, self.artifacts / "after-stall.png")
        time.sleep(1.0)
        later, later_taken = capture_window_timed(self.env, window)
        save_png(later, self.artifacts / "later.png")
        self.assertEqual(self.quit_with_escape(window), 0)

        shutil.copy(program.folder / "frames.csv", self.artifacts / "frames.csv")
        with (program.folder / "frames.csv").open(newline="") as file:
            rows = list(csv.DictReader(file))
        frame_ms = [float(row["frame_ms"]) for row in rows]
        # The first frames of a run are slow (Wine sets up its pipeline as they are drawn); the
        # stall came after the settling seconds that followed the first frame on screen.
        settled_from = float(rows[0]["time_s"]) + 2 * SETTLE_SECONDS
        settled = [n for n, row in enumerate(rows) if float(row["time_s"]) - frame_ms[n] / 1000 >= settled_from]
        stall = max(settled, key=lambda n: frame_ms[n])
        self.assertGreaterEqual(frame_ms[stall], STALL_SECONDS * 1000, "the stalled frame in the frame log")

        # Which frames each screenshot shows is found by matching its markers with the frames the
        # log has beyond the scale (on a busy machine there are many; on a calm one only the
        # stall). The match must be close, and the stalled frame among those shown.
        shown = []
        for name, image in (("after the stall", after), ("a second later", later)):
            observed = set(graph.marker_columns(image))
            self.assertTrue(observed, f"no marker {name}")
            score, newest = max((marker_match(graph.predicted_marker_columns(frame_ms, newest), observed), newest)
                                for newest in range(1, len(frame_ms)))
            print(f"\n{name}: markers match frames up to {newest} of the log ({score:.2f}); stall at {stall}")
            self.assertGreaterEqual(score, 0.9, f"the markers {name} match no stretch of the log")
            self.assertTrue(newest - RING < stall <= newest, f"the stalled frame {stall} not shown {name}")
            shown.append(newest)
            # Where the frame before the stall was under the scale, the line rises from it to the
            # top at the stall.
            slot = RING - min(newest, RING) + stall - max(1, newest - RING + 1)
            x = round(graph.slot_x(slot))
            if frame_ms[stall - 1] < SCALE_MS - 5:
                rising = pixels_in(image, (x - 3, graph.top + 2, 5, 20), lambda c: color_near(c, LINE, 8))
                self.assertTrue(rising, f"the line rising to the stall at x {x} {name}")
        # Newer frames came in on the right, so the stalled one moved to the left: by as many
        # frames as the program presented between the two screenshots. The log's clock is placed
        # on this one by the stalled frame, which ended as the process went on.
        def presented_by(moment):
            log_time = float(rows[stall]["time_s"]) + (moment - resumed)
            return sum(1 for row in rows if float(row["time_s"]) <= log_time)

        presented = presented_by(later_taken) - presented_by(after_taken)
        moved = shown[1] - shown[0]
        print(f"the marker moved by {moved} frames; the log presented {presented} between the screenshots")
        self.assertGreater(moved, 0)
        self.assertAlmostEqual(moved, presented, delta=3 + 0.15 * presented,
                               msg="the marker moved by another number of frames than the log presented")


def marker_match(predicted, observed):
    """How well two sets of marker columns agree, 0 to 1: the smaller of the shares of each that
    lie within a pixel of the other."""
    if not predicted or not observed:
        return 0.0

    def near(x, columns):
        return x in columns or x - 1 in columns or x + 1 in columns

    return min(sum(near(x, observed) for x in predicted) / len(predicted),
               sum(near(x, predicted) for x in observed) / len(observed))


if __name__ == "__main__":
    unittest.main()
