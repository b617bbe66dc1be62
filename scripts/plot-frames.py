#!/usr/bin/python3
"""Draws a frame log (Vantorel.exe --frame-log FILE) as one PNG picture:

  top     frame time over the run, with the part spent in Present and, as the overlay's
          frame-time graph draws it, the GPU's own time of each frame (gpu_ms) as a second line;
  middle  the distribution of frame times, with the median and the 99th percentile marked;
  bottom  input-to-present latency of every frame that consumed raw input.

Usage: scripts/plot-frames.py FILE [-o PICTURE.png] [--title TEXT]
The picture goes next to the log (FILE.png) unless -o names another place. Needs matplotlib
(Debian: python3-matplotlib, installed by scripts/install-deps.sh, for the system's Python: the
script names /usr/bin/python3 as its interpreter).

Percentiles are nearest-rank, as in the program's own summary: the p-th percentile of n sorted
values is the value at rank ceil(p / 100 * n). Frames far slower than the rest (the first frame
includes the program's first use of its graphics) would flatten the picture, so the time axes stop
a little above the 99th percentile and the frames beyond are marked at the top edge. A wait of the
program (minimised, covered) is no frame: it is in its own column, and the frame after it is drawn
with its own frame time.

The columns are read by their names in the log's first line, so a log of every version of the
program reads: each version added its columns at the end of the row (waited_ms, then paced_ms,
then gpu_ms), and a log without one simply has no figures of it. The program's own header is
FrameLogHeader in the frame log's row (frame_log_row.h).
"""

import argparse
import csv
import math
import sys
from pathlib import Path

# The columns every frame log has had, and those added since, each at the end of the row: a log
# written before a column existed has none of its figures.
REQUIRED_COLUMNS = ["frame", "time_s", "frame_ms", "present_ms", "work_ms", "inputs", "input_to_present_ms"]
LATER_COLUMNS = ["waited_ms", "paced_ms", "gpu_ms"]


def nearest_rank(values, percent):
    ordered = sorted(values)
    if not ordered:
        return 0.0
    return ordered[max(1, math.ceil(percent / 100 * len(ordered))) - 1]


def read_log(path):
    """The log's frames as dicts: time_s, frame_ms, present_ms, inputs, and latency, waited and gpu
    in milliseconds or None where the row (or the whole log) has no figure."""
    with open(path, newline="", encoding="ascii") as file:
        reader = csv.reader(file)
        header = next(reader, None) or []
        missing = [name for name in REQUIRED_COLUMNS if name not in header]
        if missing or len(set(header)) != len(header):
            raise SystemExit(f"{path}: not a frame log (its first line should name the columns "
                             f"{','.join(REQUIRED_COLUMNS + LATER_COLUMNS)}; "
                             + (f"{','.join(missing)} missing)" if missing else "a column named twice)"))
        column = {name: index for index, name in enumerate(header)}

        def optional(fields, name):
            index = column.get(name)
            return float(fields[index]) if index is not None and fields[index] else None

        rows = []
        for number, fields in enumerate(reader, start=2):
            if len(fields) != len(header):
                raise SystemExit(f"{path}:{number}: expected {len(header)} fields, found {len(fields)}")
            try:
                rows.append({
                    "time_s": float(fields[column["time_s"]]),
                    "frame_ms": float(fields[column["frame_ms"]]),
                    "present_ms": float(fields[column["present_ms"]]),
                    "inputs": int(fields[column["inputs"]]),
                    "latency": optional(fields, "input_to_present_ms"),
                    "waited": optional(fields, "waited_ms"),
                    "gpu": optional(fields, "gpu_ms"),
                })
            except ValueError as error:
                raise SystemExit(f"{path}:{number}: {error}")
    if not rows:
        raise SystemExit(f"{path}: the log has no frames")
    return rows


def step_line(rows, key):
    """Points for a steps-pre line of rows[i][key] over each frame's span: from the end of the
    previous frame, or after a wait from the frame's own start, to the frame's end. The line breaks
    at a wait (no frame) and where the row has no figure (None)."""
    xs, ys = [0.0], [math.nan]
    for row in rows:
        value = row[key]
        if row["waited"] is not None:
            xs.append(row["time_s"] - row["frame_ms"] / 1000)
            ys.append(math.nan)
        xs.append(row["time_s"])
        ys.append(math.nan if value is None else value)
    # The first frame has no frame before it: it starts at 0.
    ys[0] = ys[1]
    return xs, ys


def axis_top(values):
    """A little above the 99th percentile, so a handful of outliers do not flatten the rest."""
    return max(nearest_rank(values, 99) * 1.6, nearest_rank(values, 50) * 3, 1.0)


def mark_beyond(axes, xs, ys, top, color, line=0):
    """Marks the points above the axis at its top edge and says how many there are, on the given
    line of text from the top right corner."""
    beyond = [(x, y) for x, y in zip(xs, ys) if y > top]
    if not beyond:
        return
    axes.scatter([x for x, _ in beyond], [top] * len(beyond), marker="^", color=color, s=30, clip_on=False,
                 zorder=3)
    axes.annotate(f"{len(beyond)} frame{'s' if len(beyond) > 1 else ''} beyond the axis, "
                  f"up to {max(y for _, y in beyond):.0f} ms", xy=(0.99, 0.95 - 0.06 * line), xycoords="axes fraction",
                  ha="right", va="top", fontsize=8, color=color)


def plot(rows, output, title):
    try:
        import matplotlib
    except ImportError:
        raise SystemExit(f"matplotlib is missing from {sys.executable}: install Debian's python3-matplotlib "
                         "(scripts/install-deps.sh) and run the script with the system's /usr/bin/python3")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    times = [r["time_s"] for r in rows]
    frame_ms = [r["frame_ms"] for r in rows]
    latency_rows = [r for r in rows if r["latency"] is not None]
    latencies = [r["latency"] for r in latency_rows]
    total_s = sum(frame_ms) / 1000
    slowest = sorted(frame_ms, reverse=True)[:math.ceil(len(frame_ms) / 100)]

    figure, (over_time, distribution, latency) = plt.subplots(3, 1, figsize=(10, 10), constrained_layout=True)
    figure.suptitle(title or f"{len(rows)} frames in {total_s:.2f} s: {len(rows) / total_s:.1f} FPS mean, "
                             f"1% low {len(slowest) * 1000 / sum(slowest):.1f} FPS", fontsize=12)

    top = axis_top(frame_ms)
    gpu_ms = [r["gpu"] for r in rows if r["gpu"] is not None]
    over_time.plot(*step_line(rows, "frame_ms"), drawstyle="steps-pre", color="tab:blue", linewidth=0.8,
                   label="frame (Present to Present)")
    over_time.plot(*step_line(rows, "present_ms"), drawstyle="steps-pre", color="tab:orange", linewidth=0.8,
                   label="inside Present")
    # The GPU's own time of each frame on the same scale, as the overlay's graph draws it beside
    # the frame time: broken where a frame has no figure.
    if gpu_ms:
        over_time.plot(*step_line(rows, "gpu"), drawstyle="steps-pre", color="tab:purple", linewidth=0.8,
                       label=f"GPU time (median {nearest_rank(gpu_ms, 50):.2f} ms, {len(gpu_ms)} of "
                             f"{len(rows)} frames measured)")
        mark_beyond(over_time, [r["time_s"] for r in rows if r["gpu"] is not None], gpu_ms, top, "tab:purple",
                    line=1)
    else:
        over_time.plot([], [], color="tab:purple", label="GPU time: none in this log")
    mark_beyond(over_time, times, frame_ms, top, "tab:blue")
    over_time.set_ylim(0, top)
    over_time.set_xlim(0, max(times))
    over_time.set_xlabel("time since the first frame started (s)")
    over_time.set_ylabel("ms")
    over_time.set_title("Frame time and GPU time over the run", fontsize=10)
    over_time.legend(loc="upper left", fontsize=8)
    over_time.grid(alpha=0.3)

    median, p99 = nearest_rank(frame_ms, 50), nearest_rank(frame_ms, 99)
    shown = [t for t in frame_ms if t <= top]
    distribution.hist(shown, bins=60, range=(0, top), color="tab:blue", alpha=0.8)
    distribution.axvline(median, color="black", linestyle="--", linewidth=1, label=f"median {median:.2f} ms")
    distribution.axvline(p99, color="tab:red", linestyle="--", linewidth=1, label=f"99th percentile {p99:.2f} ms")
    distribution.set_xlim(0, top)
    distribution.set_xlabel("frame time (ms)")
    distribution.set_ylabel("frames")
    distribution.set_title(f"Distribution of frame times ({len(frame_ms) - len(shown)} beyond the axis)"
                           if len(shown) < len(frame_ms) else "Distribution of frame times", fontsize=10)
    distribution.legend(fontsize=8)
    distribution.grid(alpha=0.3)

    if latencies:
        lat_top = axis_top(latencies)
        sizes = [12 + 6 * min(r["inputs"], 8) for r in latency_rows]
        latency.scatter([r["time_s"] for r in latency_rows], latencies, s=sizes, color="tab:green", alpha=0.7,
                        label="one frame with input (larger: more messages)")
        mark_beyond(latency, [r["time_s"] for r in latency_rows], latencies, lat_top, "tab:green")
        lat_median, lat_p99 = nearest_rank(latencies, 50), nearest_rank(latencies, 99)
        latency.axhline(lat_median, color="black", linestyle="--", linewidth=1, label=f"median {lat_median:.2f} ms")
        latency.axhline(lat_p99, color="tab:red", linestyle="--", linewidth=1,
                        label=f"99th percentile {lat_p99:.2f} ms")
        latency.set_ylim(0, lat_top)
        latency.legend(loc="upper left", fontsize=8)
    else:
        latency.text(0.5, 0.5, "no frame consumed input", ha="center", va="center", transform=latency.transAxes)
    latency.set_xlim(0, max(times))
    latency.set_xlabel("time since the first frame started (s)")
    latency.set_ylabel("ms")
    latency.set_title(f"Input to present: from the oldest raw-input message to the end of Present "
                      f"({len(latencies)} frames with input)", fontsize=10)
    latency.grid(alpha=0.3)

    figure.savefig(output, dpi=100)
    plt.close(figure)


def main(argv):
    parser = argparse.ArgumentParser(description="Draws a Vantorel frame log as one PNG picture.")
    parser.add_argument("log", type=Path, help="the CSV file written by --frame-log")
    parser.add_argument("-o", "--output", type=Path, help="the picture to write (default: LOG.png)")
    parser.add_argument("--title", help="the picture's title (default: frames, mean and 1%% low)")
    args = parser.parse_args(argv)
    if not args.log.is_file():
        raise SystemExit(f"{args.log}: no such file")
    output = args.output or args.log.with_name(args.log.name + ".png")
    plot(read_log(args.log), output, args.title)
    print(output)


if __name__ == "__main__":
    main(sys.argv[1:])
