"""End-to-end harness: runs the real Vantorel.exe under Wine on a private virtual X display.

Every test class gets its own Xvfb server and its own Wine prefix (a clone of the build's prefix,
see clone_prefix); every run its own copy of the runnable folder (so a test may rewrite config.ini or delete a
shader without touching anyone else's files), and a Wine process under a pseudo-terminal, because
Wine shows a program's AllocConsole/WriteConsoleW output only on a Unix terminal. Standard error
stays a separate pipe so that the message-box trace channel (WINEDEBUG=+msgbox) can be read apart
from the console. Input goes through xdotool (XTest), so it reaches the program as real keyboard
and mouse events, raw input included; screenshots are read from the server through Xlib (ctypes).

Wine starts once per test class: the prefix's server and its system processes (services, the
desktop) are started before the first run and stay up for every run of the class's tests, so each
run starts only the program; each test ends its programs and puts the pointer and the keys back.
Since nothing is shared between classes, they may run side by side.

Every wait is bounded, and teardown ends only the processes the test started, by process id, plus
the Wine processes of the test's own prefix (`wineserver -k`). A test ended by SIGINT, SIGTERM or
SIGHUP ends them the same way before it goes (end_everything_started). Processes started from
here run without address randomization (keep_wine_heaps_low), which Wine needs on this machine.

Only the Python standard library is used. Environment:
  VANTOREL_BIN_DIR         runnable folder to copy (default build/windows/bin)
  VANTOREL_E2E_TOOLS       the test-only Windows helpers (default build/windows/e2e-tools)
  WINEPREFIX               Wine prefix each test clones, created beforehand (default
                           build/windows/wineprefix)
  VANTOREL_E2E_ARTIFACTS   where screenshots and transcripts go (default <bin>/../e2e-artifacts)
  VANTOREL_E2E_TIME_SCALE  factor applied to every default time-out (slow machines)
  VANTOREL_D3D             the Direct3D 11 the program runs on: "wine" (default), Wine's own,
                           which draws through OpenGL; or "dxvk", DXVK (as Proton and the Steam
                           Deck run Windows programs), which draws through Vulkan on Mesa's
                           lavapipe (see wine_environment)
  VANTOREL_DXVK_DIR        where DXVK's d3d11.dll and dxgi.dll are (default third_party/dxvk/x64)
"""

from __future__ import annotations

import ctypes
import ctypes.util
import errno
import fcntl
import glob
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import threading
import time
import unittest
import zlib
from dataclasses import dataclass
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parents[2]
BIN_DIR = Path(os.environ.get("VANTOREL_BIN_DIR") or REPO_ROOT / "build/windows/bin").resolve()
TOOLS_DIR = Path(os.environ.get("VANTOREL_E2E_TOOLS") or REPO_ROOT / "build/windows/e2e-tools").resolve()
WINE_PREFIX = Path(os.environ.get("WINEPREFIX") or REPO_ROOT / "build/windows/wineprefix").resolve()
ARTIFACTS_DIR = Path(os.environ.get("VANTOREL_E2E_ARTIFACTS") or BIN_DIR.parent / "e2e-artifacts")
TIME_SCALE = float(os.environ.get("VANTOREL_E2E_TIME_SCALE") or 1.0)
D3D = os.environ.get("VANTOREL_D3D") or "wine"
if D3D not in ("wine", "dxvk"):
    raise ValueError(f"VANTOREL_D3D={D3D!r}: expected wine or dxvk")
DXVK_DIR = Path(os.environ.get("VANTOREL_DXVK_DIR") or REPO_ROOT / "third_party/dxvk/x64").resolve()
DXVK_DLLS = ("d3d11.dll", "dxgi.dll")
# Mesa's software Vulkan driver (package mesa-vulkan-drivers), the one DXVK draws through here.
LAVAPIPE_ICD_GLOB = "/usr/share/vulkan/icd.d/lvp_icd.*.json"

SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_DEPTH = 1920, 1080, 24
MAIN_WINDOW_TITLE = "Vantorel"
MESSAGE_BOX_TITLE = "Error"

# Time-outs in seconds before scaling. Wine and Direct3D on llvmpipe start slowly on a busy machine.
DISPLAY_START_TIMEOUT = 20
WINDOW_TIMEOUT = 60
CONSOLE_TIMEOUT = 60
MESSAGE_BOX_TIMEOUT = 60
EXIT_TIMEOUT = 30
TOOL_TIMEOUT = 15
WINESERVER_TIMEOUT = 30

POLL_INTERVAL = 0.1
SEARCH_ATTEMPTS = 10
TERMINAL_ROWS, TERMINAL_COLUMNS = 50, 240


def scaled(seconds: float) -> float:
    """Applies the machine's time-out factor to a default time-out."""
    return seconds * TIME_SCALE


class HarnessError(AssertionError):
    """A wait ran out or a helper tool failed; raised as a test failure, not an error."""


# Debian's Wine runs without Wine's preloader, whose work elsewhere includes keeping the kernel
# from putting anything at 0x7ffe0000, where each Wine process must map the shared user data as
# it starts. The kernel places a process's heap at a random page within a gigabyte above the end
# of the program, and Wine's loader ends at 0x7d005000. A start whose heap lands just below that
# address ends at once, before any Windows code runs, with "failed to map the shared user data:
# c0000018" on standard error (shown only if Wine's err channel is on) and exit code 1: the
# program, or the desktop process a program needs ("failed to start explorer"). Without address
# randomization the heap starts right after the loader, nearly 48 MB below.
ADDR_NO_RANDOMIZE = 0x0040000


def keep_wine_heaps_low() -> None:
    """Turns address randomization off for the processes this one starts from now on (every
    process inherits it), which are the test's Wine processes and those they start in turn."""
    libc = ctypes.CDLL(None, use_errno=True)
    current = libc.personality(0xFFFFFFFF)
    if current == -1 or libc.personality(current | ADDR_NO_RANDOMIZE) == -1:
        raise HarnessError(f"personality: {os.strerror(ctypes.get_errno())}")


keep_wine_heaps_low()


def wait_until(condition, timeout: float, what: str, interval: float = POLL_INTERVAL):
    """Polls condition() until it returns something truthy, returns that, or fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def end_process(process: subprocess.Popen, grace: float = 3.0) -> None:
    """Ends one process we started, by its id: SIGTERM, then SIGKILL after a grace period."""
    if process.poll() is not None:
        return
    try:
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=grace)
    except ProcessLookupError:
        pass


# What a test starts outlives it unless its clean-up ends it: each server, stub and program run
# is the first process of a session of its own, and a prefix's Wine server stays up until it is
# told to go (wineserver -p). A test ended by Ctrl-C or by a killed test command runs no clean-up
# (unittest passes KeyboardInterrupt on without it; SIGTERM and SIGHUP end Python at once), and
# what it left would draw on and load the machine for every later run. So the harness keeps a
# list of both, and a handler for those signals ends everything on it before the process ends.
# A SIGKILL cannot be caught.
_live_sessions: set[int] = set()
_live_prefixes: dict[str, dict] = {}
_ENDING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def track_session(process: subprocess.Popen) -> subprocess.Popen:
    """Puts a process started with start_new_session on the list of what a signal ends."""
    _install_ending_handlers()
    _live_sessions.add(process.pid)
    return process


def _install_ending_handlers() -> None:
    """Installs the handler once, in the main thread (the only one Python lets install one), for
    each signal whose handling nobody else has taken over."""
    if threading.current_thread() is not threading.main_thread():
        return
    for number in _ENDING_SIGNALS:
        if signal.getsignal(number) in (signal.SIG_DFL, signal.default_int_handler):
            signal.signal(number, _end_everything_and_exit)


def end_everything_started() -> None:
    """Ends every session and prefix server on the list: the sessions' processes are asked to
    end (so that Xvfb removes its lock file) and killed if they have not after a second."""
    sessions = list(_live_sessions)
    for session in sessions:
        for pid in session_processes(session):
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
    deadline = time.monotonic() + 1.0
    while time.monotonic() < deadline and any(session_processes(session) for session in sessions):
        time.sleep(0.05)
    for session in sessions:
        try:
            end_session(session, timeout=5.0)
        except HarnessError:
            pass
        _live_sessions.discard(session)
    for env in list(_live_prefixes.values()):
        stop_wineserver(env)


def _end_everything_and_exit(number: int, frame) -> None:
    for ignored in _ENDING_SIGNALS:
        signal.signal(ignored, signal.SIG_IGN)  # a second Ctrl-C must not cut the clean-up short
    end_everything_started()
    os._exit(128 + number)


# ----------------------------------------------------------------------------------------------
# Virtual display


class VirtualDisplay:
    """A private Xvfb server on a free display number chosen by the server itself (-displayfd),
    with the WM_STATE stub (tools/wm_state_stub.c) watching it: no window manager, but hidden
    windows are marked withdrawn at once, where Wine would wait two seconds for each."""

    def __init__(self, width=SCREEN_WIDTH, height=SCREEN_HEIGHT, depth=SCREEN_DEPTH):
        self.width, self.height = width, height
        read_end, write_end = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x{depth}",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True)
            track_session(self.process)
        finally:
            os.close(write_end)
        self.stub = self.name = None
        try:
            self.name = ":" + self._read_display_number(read_end, scaled(DISPLAY_START_TIMEOUT))
            self.stub = self._start_stub()
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read_end)

    def _start_stub(self) -> subprocess.Popen:
        stub = TOOLS_DIR / "wm_state_stub"
        if not stub.is_file():
            raise HarnessError(f"no {stub}: build the windows preset first")
        env = dict(os.environ, DISPLAY=self.name)
        process = track_session(subprocess.Popen([str(stub)], env=env, stdin=subprocess.DEVNULL,
                                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                                 start_new_session=True))
        ready, _, _ = select.select([process.stdout], [], [], scaled(DISPLAY_START_TIMEOUT))
        if not ready or process.stdout.readline() != b"ready\n":
            end_process(process)
            _live_sessions.discard(process.pid)
            raise HarnessError("the WM_STATE stub did not start on the display")
        return process

    def _read_display_number(self, fd: int, timeout: float) -> str:
        deadline = time.monotonic() + timeout
        text = b""
        while not text.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or self.process.poll() is not None:
                raise HarnessError("Xvfb did not report a display number")
            ready, _, _ = select.select([fd], [], [], remaining)
            if ready:
                chunk = os.read(fd, 64)
                if not chunk:
                    raise HarnessError("Xvfb closed its display-number pipe without a number")
                text += chunk
        return text.decode().strip()

    def stop(self) -> None:
        close_x_screen(self.name)
        if self.stub is not None:
            end_process(self.stub)
            _live_sessions.discard(self.stub.pid)
            self.stub.stdout.close()
        end_process(self.process)
        _live_sessions.discard(self.process.pid)


# ----------------------------------------------------------------------------------------------
# Run folder


def format_config(sections: dict) -> str:
    """Renders {'display': {'Debug': 1}} as INI text; True/False become 1/0."""
    lines = []
    for section, keys in sections.items():
        lines.append(f"[{section}]")
        for key, value in keys.items():
            if isinstance(value, bool):
                value = int(value)
            lines.append(f"{key}={value}")
        lines.append("")
    return "\r\n".join(lines)


def prepare_run_folder(destination: Path, config=None, remove=(), files=None) -> Path:
    """Copies the runnable folder to destination and adjusts it for one test.

    config: None keeps the sample config.ini; a dict of sections replaces it (format_config); a
    str or bytes is written verbatim (for malformed files). remove: paths relative to the folder
    to delete (e.g. "config.ini", "Shaders/plain.hlsl"). files: {relative path: str or bytes} to
    write after that.
    """
    if not (BIN_DIR / "Vantorel.exe").is_file():
        raise HarnessError(f"no Vantorel.exe in {BIN_DIR}: build the windows preset first")
    shutil.copytree(BIN_DIR, destination, dirs_exist_ok=True)
    if on_dxvk():
        add_dxvk(destination)
    if config is not None:
        text = format_config(config) if isinstance(config, dict) else config
        _write(destination / "config.ini", text)
    for relative in remove:
        path = destination / relative
        if path.is_dir():
            shutil.rmtree(path)
        elif path.exists():
            path.unlink()
        else:
            raise HarnessError(f"cannot remove {relative}: not in the runnable folder")
    for relative, content in (files or {}).items():
        path = destination / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        _write(path, content)
    return destination


def add_dxvk(folder: Path) -> None:
    """Puts DXVK's DLLs into a runnable folder, beside the executables, where Wine looks first for
    a DLL it is told to take native (wine_environment with DXVK tells it so)."""
    for dll in DXVK_DLLS:
        if not (DXVK_DIR / dll).is_file():
            raise HarnessError(f"no {DXVK_DIR / dll} (scripts/build-dxvk.sh makes it)")
        shutil.copy2(DXVK_DIR / dll, folder / dll)


def _write(path: Path, content) -> None:
    if isinstance(content, bytes):
        path.write_bytes(content)
    else:
        path.write_text(content, encoding="utf-8", newline="")


# ----------------------------------------------------------------------------------------------
# Console transcript

_CSI = re.compile(r"\x1b\[([0-9;?]*)([ -/]*)([@-~])")
_OSC = re.compile(r"\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)")
_OTHER_ESCAPE = re.compile(r"\x1b[()][0-9A-Za-z]|\x1b[@-Z\\-_]")


def strip_escapes(raw: str) -> str:
    """Removes terminal control sequences; a cursor-forward becomes the spaces it skips."""

    def csi(match):
        if match.group(3) == "C":
            return " " * _first_number(match.group(1), 1)
        return ""

    return _CSI.sub(csi, _OTHER_ESCAPE.sub("", _OSC.sub("", raw)))


def _first_number(params: str, default: int) -> int:
    first = params.split(";")[0].lstrip("?")
    return int(first) if first.isdigit() and int(first) > 0 else default


class TerminalScreen:
    """A minimal terminal: enough of the cursor movement Wine's console emits to show the lines as
    a person would see them (a line rewritten in place shows only its last text)."""

    def __init__(self, rows=TERMINAL_ROWS):
        self.rows = rows
        self.lines: list[list[str]] = [[]]
        self.row = self.column = 0

    def feed(self, text: str) -> None:
        position = 0
        while position < len(text):
            char = text[position]
            if char == "\x1b":
                match = _CSI.match(text, position)
                if match:
                    self._control(match.group(1), match.group(3))
                    position = match.end()
                    continue
                match = _OSC.match(text, position) or _OTHER_ESCAPE.match(text, position)
                if match:
                    position = match.end()
                    continue
                if position + 1 >= len(text):
                    return  # an incomplete sequence at the end: the caller feeds the rest later
                position += 1
                continue
            if char == "\r":
                self.column = 0
            elif char == "\n":
                self._move_to(self.row + 1, self.column)
            elif char == "\b":
                self.column = max(0, self.column - 1)
            elif char == "\t":
                self.column = (self.column // 8 + 1) * 8
            elif char >= " " and char != "\x7f":
                self._put(char)
            position += 1

    def _control(self, params: str, final: str) -> None:
        count = _first_number(params, 1)
        if final == "C":
            self.column += count
        elif final == "D":
            self.column = max(0, self.column - count)
        elif final == "G":
            self.column = count - 1
        elif final == "A":
            self._move_to(max(0, self.row - count), self.column)
        elif final == "B":
            self._move_to(self.row + count, self.column)
        elif final in "Hf":
            numbers = [int(n) if n.isdigit() else 1 for n in (params.split(";") + ["1", "1"])[:2]]
            top = max(0, len(self.lines) - self.rows)
            self._move_to(top + numbers[0] - 1, numbers[1] - 1)
        elif final == "K":
            line = self.lines[self.row]
            mode = _first_number(params, 0) if params else 0
            if mode == 0:
                del line[self.column:]
            elif mode == 1:
                line[:self.column + 1] = [" "] * min(len(line), self.column + 1)
            else:
                line.clear()

    def _move_to(self, row: int, column: int) -> None:
        while len(self.lines) <= row:
            self.lines.append([])
        self.row, self.column = row, max(0, column)

    def _put(self, char: str) -> None:
        line = self.lines[self.row]
        if len(line) < self.column:
            line.extend(" " * (self.column - len(line)))
        if self.column < len(line):
            line[self.column] = char
        else:
            line.append(char)
        self.column += 1

    @property
    def text(self) -> str:
        return "\n".join("".join(line).rstrip() for line in self.lines).rstrip("\n")


# ----------------------------------------------------------------------------------------------
# Message-box trace

_MSGBOX_TRACE = re.compile(r'trace:msgbox:MSGBOX_OnInit L"((?:[^"\\]|\\.)*)"')
_WINE_ESCAPE = re.compile(r"\\(?:([nrt\"\\])|([0-9a-fA-F]{4}))")


def decode_wine_string(body: str) -> str:
    """Decodes the body of a Wine debug string (L"..."): \\n, \\r, \\t, \\", \\\\ and \\XXXX."""

    def replace(match):
        if match.group(1):
            return {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\"}[match.group(1)]
        return chr(int(match.group(2), 16))

    return _WINE_ESCAPE.sub(replace, body)


def parse_message_boxes(stderr_text: str) -> list[str]:
    """Returns the texts of the message boxes traced on Wine's standard error, in order."""
    return [decode_wine_string(m.group(1)) for m in _MSGBOX_TRACE.finditer(stderr_text)]


# ----------------------------------------------------------------------------------------------
# What each Direct3D 11 says on standard error

# Wine's loaddll channel, e.g. 'trace:loaddll:build_module Loaded L"Z:\\tmp\\run\\d3d11.dll" at
# 0000000302E00000: native'.
_D3D11_LOADED = re.compile(r'trace:loaddll:\w+ Loaded L"((?:[^"\\]|\\.)*\\\\d3d11\.dll)" at \w+: (\w+)', re.I)
# Wine's own dxgi, on its trace channel (dxgi): "windowed 0" when the swap chain takes the screen,
# "windowed 1" when it gives it back.
_WINDOWED_STATE = re.compile(r"trace:dxgi:d3d11_swapchain_windowed_state_changed .*windowed (\d)")
# DXVK's dxgi, in its log on standard error (on the debug console instead once the program has
# opened one): the display mode it sets as the swap chain takes the screen, twice (as it chooses
# the mode and as it sets it), and the one it restores as it gives it back, followed by the
# setting of that mode.
_DXVK_DISPLAY_MODE = re.compile(r"^info:  (Setting|Restoring) display mode: ")


def parse_d3d11_loaded(stderr_text: str):
    """The first d3d11.dll Wine's loaddll channel names: (its path, "native" or "builtin"), or
    None."""
    match = _D3D11_LOADED.search(stderr_text)
    return (decode_wine_string(match.group(1)), match.group(2)) if match else None


def swap_chain_events(stderr_text: str, others: dict | None = None) -> list[str]:
    """The swap chain's changes, "full screen" and "windowed", in the order Wine's dxgi trace or
    DXVK's log gives them, among the lines that match others ({event name: pattern})."""
    events, settings_to_skip = [], 0
    for line in stderr_text.splitlines():
        state = _WINDOWED_STATE.search(line)
        mode = _DXVK_DISPLAY_MODE.search(line)
        if state:
            events.append("windowed" if state.group(1) == "1" else "full screen")
        elif mode and mode.group(1) == "Restoring":
            events.append("windowed")
            settings_to_skip = 1
        elif mode and settings_to_skip:
            settings_to_skip -= 1
        elif mode:
            events.append("full screen")
            settings_to_skip = 1
        else:
            events.extend(name for name, pattern in (others or {}).items() if pattern.search(line))
    return events


# ----------------------------------------------------------------------------------------------
# Images


class Image:
    """An RGB image decoded from binary PPM (P6, 8 bits per channel)."""

    def __init__(self, width: int, height: int, rgb: bytes):
        if len(rgb) != width * height * 3:
            raise HarnessError("image data does not match its size")
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_ppm(cls, data: bytes) -> "Image":
        tokens, position = [], 0
        while len(tokens) < 4:
            while data[position:position + 1].isspace():
                position += 1
            if data[position:position + 1] == b"#":
                position = data.index(b"\n", position)
                continue
            end = position
            while not data[end:end + 1].isspace():
                end += 1
            tokens.append(data[position:end])
            position = end
        if tokens[0] != b"P6" or int(tokens[3]) != 255:
            raise HarnessError("expected an 8-bit binary PPM image")
        width, height = int(tokens[1]), int(tokens[2])
        start = position + 1
        return cls(width, height, data[start:start + width * height * 3])

    def to_ppm(self) -> bytes:
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self.rgb

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise HarnessError(f"pixel ({x}, {y}) outside a {self.width}x{self.height} image")
        offset = (y * self.width + x) * 3
        return tuple(self.rgb[offset:offset + 3])

    def crop(self, x: int, y: int, width: int, height: int) -> "Image":
        """The part of the image at (x, y) of the given size, clipped to the image."""
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        if x1 <= x0 or y1 <= y0:
            raise HarnessError(f"crop ({x}, {y}, {width}, {height}) lies outside the image")
        stride = self.width * 3
        rows = [self.rgb[row * stride + x0 * 3: row * stride + x1 * 3] for row in range(y0, y1)]
        return Image(x1 - x0, y1 - y0, b"".join(rows))

    def count(self, color, tolerance: int = 0) -> int:
        """Pixels whose channels each lie within tolerance of color."""
        # Each channel's plane becomes one bit per pixel, 1 where the channel is near enough; the
        # pixels that match are the bits set in all three (bytes work instead of Python loops).
        matches = -1
        for plane, value in zip((self.rgb[0::3], self.rgb[1::3], self.rgb[2::3]), color):
            near = bytes(int(abs(level - value) <= tolerance) for level in range(256))
            matches &= int.from_bytes(plane.translate(near), "little")
        return matches.bit_count()


def color_near(actual, expected, tolerance: int = 2) -> bool:
    """True when every channel of actual lies within tolerance of expected."""
    return all(abs(a - b) <= tolerance for a, b in zip(actual, expected))


def unorm8(*channels: float) -> tuple[int, ...]:
    """The 8-bit values a colour of floats takes in an 8-bit UNORM target (clamped to 0..1)."""
    return tuple(int(round(min(1.0, max(0.0, c)) * 255)) for c in channels)


def classify_color(actual, palette: dict, tolerance: int = 3):
    """The name of the palette colour (name -> (r, g, b)) that actual matches, or None."""
    for name, color in palette.items():
        if color_near(actual, color, tolerance):
            return name
    return None


def screen_to_pixel(width: int, height: int, x: float, y: float) -> tuple[int, int]:
    """The window pixel holding the screen-space point (x, y) of a borderless window of that size
    (screen space: origin at the window centre, +x right, +y up, one unit per pixel)."""
    return int((width / 2 + x) // 1), int((height / 2 - y) // 1)


def matching_pixels(image: "Image", x: int, y: int, width: int, height: int, predicate) -> list:
    """(x, y) of every pixel of the rectangle, clipped to the image, whose colour satisfies
    predicate((r, g, b))."""
    x0, x1 = max(0, x), min(image.width, x + width)
    found = []
    for row in range(max(0, y), min(image.height, y + height)):
        line = image.rgb[(row * image.width + x0) * 3:(row * image.width + x1) * 3]
        found.extend((x0 + i, row) for i, color in enumerate(zip(line[0::3], line[1::3], line[2::3]))
                     if predicate(color))
    return found


# ----------------------------------------------------------------------------------------------
# The program under Wine


class ProgramRun:
    """Vantorel.exe running under Wine with its console on a pseudo-terminal."""

    def __init__(self, folder: Path, display: str, message_boxes: bool = False, args=(), trace=(),
                 prefix: Path = WINE_PREFIX, launcher=(), one_core: bool = True):
        self.folder = folder
        channels = (["+msgbox"] if message_boxes else []) + [f"+{channel}" for channel in trace]
        if on_dxvk():
            channels.append("+loaddll")  # names the d3d11.dll each run loaded (d3d11_loaded)
        self.env = wine_environment(display, ",".join(channels) or "-all", prefix, one_core=one_core)
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", TERMINAL_ROWS, TERMINAL_COLUMNS, 0, 0))
        try:
            self.process = subprocess.Popen(
                ["wine", *launcher, "Vantorel.exe", *args], cwd=folder, env=self.env, stdin=slave, stdout=slave,
                stderr=subprocess.PIPE, start_new_session=True)
            track_session(self.process)
        finally:
            os.close(slave)
        self._master = master
        self._lock = threading.Lock()
        self._raw = bytearray()
        self._stderr = bytearray()
        self._boxes_taken = 0
        self._readers = [
            threading.Thread(target=self._pump, args=(master, self._raw), daemon=True),
            threading.Thread(target=self._pump, args=(self.process.stderr.fileno(), self._stderr), daemon=True),
        ]
        for reader in self._readers:
            reader.start()

    def _pump(self, fd: int, sink: bytearray) -> None:
        # Reads until end of file; the pty reports EIO once every holder of its other side is gone.
        while True:
            try:
                ready, _, _ = select.select([fd], [], [], 0.2)
                if not ready:
                    if self._stopping:
                        return
                    continue
                chunk = os.read(fd, 65536)
            except (OSError, ValueError):
                return
            if not chunk:
                return
            with self._lock:
                sink.extend(chunk)

    _stopping = False

    # Console ----------------------------------------------------------------------------------

    @property
    def console_stream(self) -> str:
        """Everything written to the console in order, control sequences removed, CR LF as LF
        (a lone CR, as before a rewritten frame-rate line, stays)."""
        with self._lock:
            raw = bytes(self._raw).decode("utf-8", errors="replace")
        return strip_escapes(raw).replace("\r\r\n", "\n").replace("\r\n", "\n")

    @property
    def console_text(self) -> str:
        """The console as it looks on screen: each line shows its latest text."""
        with self._lock:
            raw = bytes(self._raw).decode("utf-8", errors="replace")
        screen = TerminalScreen()
        screen.feed(raw)
        return screen.text

    def console_lines(self) -> list[str]:
        return self.console_text.split("\n")

    def wait_for_console(self, expected, timeout: float | None = None):
        """Waits until the rendered console contains expected (a str, or a compiled regex searched
        with re.M); returns the match for a regex, else True."""
        def found():
            text = self.console_text
            if isinstance(expected, re.Pattern):
                return expected.search(text)
            return expected in text
        return self._wait(found, timeout or scaled(CONSOLE_TIMEOUT), f"console text {expected!r}")

    # Message boxes ----------------------------------------------------------------------------

    @property
    def stderr_text(self) -> str:
        with self._lock:
            return bytes(self._stderr).decode("utf-8", errors="replace")

    def d3d11_loaded(self):
        """The d3d11.dll this run loaded, as Wine's loaddll channel names it (the channel is on
        for runs on DXVK): (path, "native" or "builtin"), or None before it is loaded."""
        return parse_d3d11_loaded(self.stderr_text)

    @property
    def message_boxes(self) -> list[str]:
        """Texts of every message box opened so far (needs message_boxes=True at start)."""
        return parse_message_boxes(self.stderr_text)

    def wait_for_message_box(self, timeout: float | None = None) -> str:
        """Returns the text of the next message box not yet returned, waiting for it to open."""
        if "+msgbox" not in self.env["WINEDEBUG"]:
            raise HarnessError("start the program with message_boxes=True to see message boxes")

        def next_box():
            boxes = self.message_boxes
            return boxes[self._boxes_taken] if len(boxes) > self._boxes_taken else None

        text = self._wait(next_box, timeout or scaled(MESSAGE_BOX_TIMEOUT), "a message box", allow_exit=False)
        self._boxes_taken += 1
        return text

    def close_message_box(self, timeout: float | None = None) -> None:
        """Presses Return in the open "Error" box and waits until that box is gone. The box
        closes on the key's press, often before xdotool has sent the release to its window,
        which X then reports as a window that does not exist: that is the box gone, as asked."""
        timeout = timeout or scaled(MESSAGE_BOX_TIMEOUT)
        window = self._wait(lambda: first_window(self.env, f"^{MESSAGE_BOX_TITLE}$"), timeout,
                            'an "Error" box window', allow_exit=False)
        result = run_tool(self.env, "xdotool", "key", "--window", window, "Return", check=False)
        if result.returncode != 0 and b"BadWindow" not in result.stderr:
            raise HarnessError(f"xdotool key --window {window} Return failed ({result.returncode}): "
                               f"{result.stderr.decode(errors='replace').strip()}")
        self._wait(lambda: window not in search_windows(self.env, f"^{MESSAGE_BOX_TITLE}$"), timeout,
                   f'the "Error" box {window} to close', allow_exit=True)

    def dismiss_message_box(self, timeout: float | None = None) -> str:
        """Waits for the next message box, closes it and returns its text."""
        text = self.wait_for_message_box(timeout)
        self.close_message_box(timeout)
        return text

    # Exit -------------------------------------------------------------------------------------

    @property
    def exit_code(self):
        return self.process.poll()

    def windows_process_id(self):
        """The Linux process id of Vantorel.exe itself: the Wine process of our session (the
        program was started in a session of its own) named after the executable; None until it
        exists."""
        session = self.process.pid
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            stat = _read_proc_stat(int(entry))
            if stat and stat[0] == "Vantorel.exe" and int(stat[4]) == session:
                return int(entry)
        return None

    def cpu_seconds(self, pid: int) -> float:
        """User plus system processor time the process has used so far, from /proc/<pid>/stat."""
        stat = _read_proc_stat(pid)
        if stat is None:
            raise HarnessError(f"process {pid} is gone\n" + self.diagnostics())
        return (int(stat[12]) + int(stat[13])) / os.sysconf("SC_CLK_TCK")

    def is_running(self) -> bool:
        return self.process.poll() is None

    def wait_for_exit(self, timeout: float | None = None) -> int:
        """Waits for the program to end and returns its exit code (a Windows exit code is
        unsigned 32-bit; Wine passes its low 8 bits)."""
        timeout = timeout or scaled(EXIT_TIMEOUT)
        try:
            code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"the program was still running {timeout:.0f} s later\n" + self.diagnostics()) from None
        # Give the readers a moment to collect the last console and trace output.
        for reader in self._readers:
            reader.join(timeout=1.0)
        return code

    # Internals --------------------------------------------------------------------------------

    def _wait(self, condition, timeout: float, what: str, allow_exit: bool = False):
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if not allow_exit and self.process.poll() is not None:
                time.sleep(0.5)  # the last output may still be in flight
                value = condition()
                if value:
                    return value
                raise HarnessError(f"the program exited (code {self.process.returncode}) before "
                                   f"{what}\n" + self.diagnostics())
            if time.monotonic() >= deadline:
                raise HarnessError(f"timed out after {timeout:.0f} s waiting for {what}\n" + self.diagnostics())
            time.sleep(POLL_INTERVAL)

    def diagnostics(self, tail: int = 2000) -> str:
        stderr = "\n".join(line for line in self.stderr_text.splitlines()
                           if ":fixme:" not in line)[-tail:]
        return f"--- console ---\n{self.console_text[-tail:]}\n--- wine stderr (tail) ---\n{stderr}"

    def stop(self) -> None:
        """Ends the Wine process we started and every process of its session (by their ids),
        waits until they are gone, and stops the readers."""
        end_process(self.process)
        end_session(self.process.pid)
        _live_sessions.discard(self.process.pid)
        self._stopping = True
        for reader in self._readers:
            reader.join(timeout=2.0)
        os.close(self._master)
        self.process.stderr.close()


def _read_proc_stat(pid: int):
    """The fields of /proc/<pid>/stat with the command name first (without its parentheses), so
    that field n of proc(5) is at index n - 2 from the state on; None when the process is gone."""
    try:
        text = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    name_end = text.rfind(")")
    return [text[text.index("(") + 1:name_end]] + text[name_end + 2:].split()


def is_live(stat) -> bool:
    """Whether _read_proc_stat found a process that still runs: an ended process waiting for its
    parent to collect it counts as gone."""
    return stat is not None and stat[1] != "Z"


def on_dxvk() -> bool:
    """Whether the program runs on DXVK rather than on Wine's own Direct3D 11 (VANTOREL_D3D)."""
    return D3D == "dxvk"


def also_on_dxvk(test):
    """Marks a test method that CTest runs on DXVK too (entry e2e_dxvk_<id>, list_tests.py
    --dxvk): one that exercises something the two Direct3D 11 implementations may do
    differently, such as presenting, full screen or a minimised window."""
    test.also_on_dxvk = True
    return test


def lavapipe_icd() -> str:
    """The manifest of Mesa's software Vulkan driver, which DXVK draws through here."""
    found = sorted(glob.glob(LAVAPIPE_ICD_GLOB))
    if not found:
        raise HarnessError(f"no Vulkan driver for DXVK ({LAVAPIPE_ICD_GLOB}): scripts/install-deps.sh "
                           "installs mesa-vulkan-drivers")
    return found[0]


def wine_environment(display: str, winedebug: str = "-all", prefix: Path = WINE_PREFIX,
                     d3d: str | None = None, one_core: bool = True) -> dict:
    """The environment of every Wine process of a test. Two tests run side by side on a 2-core
    machine, so each program keeps to about one core: Wine's Direct3D works on the program's own
    thread (csmt off; with it on, the program's thread spins on a second core while Wine's
    command thread draws) and llvmpipe, or lavapipe under DXVK, rasterises on the calling
    thread. What is drawn is the same. The benchmarks (one_core=False) and scripts/run.sh keep
    Wine's and Mesa's defaults, which are what a user runs with: there the driver's threads queue
    frames, which is what frame pacing is measured against.
    Wine's menu builder, which writes desktop menu entries for a prefix, is not started.

    On DXVK, Wine takes d3d11 and dxgi native (the copies beside the executable) before its own,
    and the Vulkan loader is pointed at lavapipe alone, so that a machine's GPU driver, or a
    missing driver, cannot change what the tests run on. d3d names the Direct3D 11 ("wine" or
    "dxvk") where it is not the one VANTOREL_D3D chose for the tests."""
    env = dict(os.environ)
    overrides = "mscoree=;mshtml=;winemenubuilder.exe=d"
    if (d3d or D3D) == "dxvk":
        overrides += ";d3d11,dxgi=n,b"
        env.update(VK_ICD_FILENAMES=lavapipe_icd())
    env.update(DISPLAY=display, WINEPREFIX=str(prefix), WINEDEBUG=winedebug,
               WINEDLLOVERRIDES=overrides, TERM="xterm")
    if one_core:
        env.update(WINE_D3D_CONFIG="csmt=0x0", LP_NUM_THREADS="0")
    else:
        for name in ("WINE_D3D_CONFIG", "LP_NUM_THREADS"):
            env.pop(name, None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


# Folders of a prefix that Wine only reads once the prefix is made: its built-in libraries and
# programs and the side-by-side assemblies, nearly all of the prefix's 700 MB. A clone links their
# files rather than copying them. Everything else is copied: the registry files above all, which
# the server rewrites in place, not by renaming, once they have more than one link.
PREFIX_LINKED_FOLDERS = ("drive_c/windows/system32", "drive_c/windows/syswow64", "drive_c/windows/winsxs")


# The temporary name under which Wine's server writes a registry file before renaming it.
REGISTRY_SAVE_NAME = re.compile(r"reg[0-9a-f]+\.tmp")


def clone_prefix(base: Path, destination: Path) -> Path:
    """Makes destination a Wine prefix of its own with base's contents, in well under a second:
    a test that changes its registry, or ends its Wine processes, touches no other test."""
    if not (base / "system.reg").is_file():
        raise HarnessError(f"no Wine prefix at {base}: run the wine_prefix test first")
    linked = tuple(str(base / folder) + os.sep for folder in PREFIX_LINKED_FOLDERS)

    # The base's own server may be up while we copy (the Windows test binaries run in it): it
    # saves a registry file under a temporary name and renames it over the old one. The clone is
    # a snapshot without such files: neither the temporary names nor a file gone by the time its
    # turn comes.
    def copy(source, target):
        try:
            if source.startswith(linked):
                try:
                    os.link(source, target)
                    return
                except OSError as error:
                    if error.errno != errno.EXDEV:  # another file system than the base's: copied
                        raise
            shutil.copy2(source, target)
        except FileNotFoundError:
            pass

    def ignore(directory, names):
        # The users' temporary folders are copied empty: the Windows test binaries make and remove
        # folders of their own there while the base is copied.
        if Path(directory).parent.parent == base / "drive_c" / "users" and Path(directory).name == "Temp":
            return names
        return [name for name in names if directory == str(base) and REGISTRY_SAVE_NAME.fullmatch(name)]

    try:
        shutil.copytree(base, destination, symlinks=True, copy_function=copy, ignore=ignore)
    except shutil.Error as error:
        # A folder gone between its listing and its copy, like a file gone by its turn above.
        others = [entry for entry in error.args[0] if "[Errno 2]" not in str(entry[-1])]
        if others:
            raise shutil.Error(others) from None
    return destination


def start_wine(env: dict) -> None:
    """Starts the prefix's server for good (until stop_wineserver) and its system processes, in
    a session of their own, by running a command that does nothing. Every program run after this
    starts in a second or two, and ending a run's session leaves the prefix up."""
    _install_ending_handlers()
    _live_prefixes[env["WINEPREFIX"]] = env
    try:
        subprocess.run(["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=scaled(WINESERVER_TIMEOUT), check=True)
        subprocess.run(["wine", "cmd", "/c", "exit"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
                       timeout=scaled(WINDOW_TIMEOUT), check=True)
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        raise HarnessError(f"Wine did not start in {env['WINEPREFIX']}: {error}") from None


def session_processes(session: int) -> list[int]:
    """Ids of the live processes of a session (the session of a process we started with
    start_new_session has that process's id); an ended process waiting for its parent to collect
    it counts as gone."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            stat = _read_proc_stat(int(entry))
            if is_live(stat) and int(stat[4]) == session:
                found.append(int(entry))
    return found


def end_session(session: int, timeout: float = 10.0) -> None:
    """Ends every process left in a session we started, by id, and waits until none is left."""
    deadline = time.monotonic() + timeout
    while True:
        left = session_processes(session)
        if not left:
            return
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if time.monotonic() >= deadline:
            raise HarnessError(f"processes {left} of session {session} did not end")
        time.sleep(0.05)


def stop_wineserver(env: dict) -> None:
    """Ends every Wine process of the test's prefix and waits for its server to go away."""
    for command in (["wineserver", "-k"], ["wineserver", "-w"]):
        try:
            subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=scaled(WINESERVER_TIMEOUT))
        except subprocess.TimeoutExpired:
            pass
    _live_prefixes.pop(env["WINEPREFIX"], None)


# ----------------------------------------------------------------------------------------------
# X tools


def run_tool(env: dict, *args: str, check: bool = True) -> subprocess.CompletedProcess:
    try:
        result = subprocess.run(list(args), env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=scaled(TOOL_TIMEOUT))
    except subprocess.TimeoutExpired:
        raise HarnessError(f"{args[0]} did not finish: {' '.join(args)}") from None
    if check and result.returncode != 0:
        raise HarnessError(f"{' '.join(args)} failed ({result.returncode}): "
                           f"{result.stderr.decode(errors='replace').strip()}")
    return result


def xdotool(env: dict, *args: str) -> str:
    return run_tool(env, "xdotool", *args).stdout.decode().strip()


def search_windows(env: dict, name_regex: str, only_visible: bool = True) -> list[str]:
    """Ids of the windows whose title matches name_regex (xdotool's regex syntax): the mapped ones,
    or all of them. Debian 12's xdotool dies with BadWindow when any window of the display goes
    away while the search looks at it, as Wine's own windows do now and then, and then prints no
    window: such a search is made again. (Under load a search once found no main window while
    the program was drawing in it; its error output was not kept, and this is the likely cause.)"""
    args = ["xdotool", "search", *(["--onlyvisible"] if only_visible else []), "--name", name_regex]
    for _ in range(SEARCH_ATTEMPTS):
        result = run_tool(env, *args, check=False)
        # No match is exit code 1 as well, but without an X error.
        if b"X Error" not in result.stderr:
            return result.stdout.decode().split()
    raise HarnessError(f"{' '.join(args)} failed {SEARCH_ATTEMPTS} times: "
                       f"{result.stderr.decode(errors='replace').strip()}")


def first_window(env: dict, name_regex: str):
    ids = search_windows(env, name_regex)
    return ids[0] if ids else None


# Without a window manager Wine maps only a window's client area as the X window and leaves the
# caption and border undrawn, where the window manager would put them. For the windowed style
# (overlapped, system menu, no sizing border) the client area lies this far inside the outer
# window rectangle: measured here, an 800 x 600 window at (0, 0) has a 794 x 575 client at (3, 22).
WINDOWED_FRAME_LEFT, WINDOWED_FRAME_TOP, WINDOWED_FRAME_RIGHT, WINDOWED_FRAME_BOTTOM = 3, 22, 3, 3


@dataclass(frozen=True)
class Window:
    """An X window: id and geometry in screen pixels. For a Wine window this is the client area
    (the whole window when borderless); outer_rect() adds the windowed frame."""
    id: str
    x: int
    y: int
    width: int
    height: int

    @property
    def center(self) -> tuple[int, int]:
        return self.x + self.width // 2, self.y + self.height // 2

    def outer_rect(self) -> tuple[int, int, int, int]:
        """(x, y, width, height) of the whole window when it has the windowed style's frame."""
        return (self.x - WINDOWED_FRAME_LEFT, self.y - WINDOWED_FRAME_TOP,
                self.width + WINDOWED_FRAME_LEFT + WINDOWED_FRAME_RIGHT,
                self.height + WINDOWED_FRAME_TOP + WINDOWED_FRAME_BOTTOM)


def window_geometry(env: dict, window_id: str) -> Window:
    text = run_tool(env, "xwininfo", "-id", window_id).stdout.decode()
    fields = {}
    for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                       ("width", "Width"), ("height", "Height")):
        match = re.search(rf"^\s*{label}:\s*(-?\d+)", text, re.M)
        if not match:
            raise HarnessError(f"xwininfo gave no {label} for window {window_id}")
        fields[key] = int(match.group(1))
    return Window(window_id, **fields)


class _XImageFunctions(ctypes.Structure):
    _fields_ = [(name, ctypes.c_void_p) for name in
                ("create_image", "destroy_image", "get_pixel", "put_pixel", "sub_image", "add_pixel")]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                ("f", _XImageFunctions)]


class _XWindowAttributes(ctypes.Structure):
    # Only the leading fields are read; the rest of the structure is room for Xlib to fill.
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("rest", ctypes.c_byte * 256)]


_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_X_DESTROY_IMAGE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(_XImage))
_Z_PIXMAP = 2
_ALL_PLANES = 0xFFFFFFFF


class XScreen:
    """A connection to a virtual display that reads pictures straight from the server
    (XGetImage), only the rectangle asked for: a whole-screen dump through xwd took a third of a
    second and a process, most of it spent on pixels the test then cropped away.

    Xlib ends the process on an error it is not told to expect, so the connection installs an
    error handler that records the error instead (a window gone or not viewable while it is
    read), and the display's owner closes the connection before it stops the server."""

    _xlib = None
    _errors: list = []
    _handler = None

    def __init__(self, name: str):
        xlib = XScreen._load()
        self.handle = xlib.XOpenDisplay(name.encode())
        if not self.handle:
            raise HarnessError(f"cannot open display {name}")
        self.root = xlib.XDefaultRootWindow(self.handle)

    @classmethod
    def _load(cls):
        if cls._xlib is None:
            path = ctypes.util.find_library("X11")
            if not path:
                raise HarnessError("libX11 not found (scripts/install-deps.sh installs it)")
            xlib = ctypes.CDLL(path)
            xlib.XOpenDisplay.restype = ctypes.c_void_p
            xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
            xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
            xlib.XDefaultRootWindow.restype = ctypes.c_ulong
            xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                  ctypes.POINTER(_XWindowAttributes)]
            xlib.XGetImage.restype = ctypes.POINTER(_XImage)
            xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
            xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
            cls._handler = _X_ERROR_HANDLER(cls._record_error)
            xlib.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
            xlib.XSetErrorHandler.restype = ctypes.c_void_p
            xlib.XSetErrorHandler(cls._handler)
            cls._xlib = xlib
        return cls._xlib

    @classmethod
    def _record_error(cls, display, event) -> int:
        # XErrorEvent: type, display, resource id, serial, then the error code as one byte.
        cls._errors.append(ctypes.string_at(event + ctypes.sizeof(ctypes.c_void_p) * 4, 1)[0])
        return 0

    def close(self) -> None:
        if self.handle:
            XScreen._xlib.XCloseDisplay(self.handle)
            self.handle = None

    def size(self, window: int) -> tuple[int, int]:
        """The window's size now, or a HarnessError when it is gone."""
        attributes = _XWindowAttributes()
        XScreen._errors.clear()
        if not XScreen._xlib.XGetWindowAttributes(self.handle, window, ctypes.byref(attributes)) or XScreen._errors:
            raise HarnessError(f"screenshot failed: window {window:#x} is gone")
        return attributes.width, attributes.height

    def read(self, drawable: int, x: int, y: int, width: int, height: int) -> tuple[Image, float]:
        """The picture of the rectangle of drawable (a window, or the root for the screen), and the
        monotonic time in the middle of the server's copy of its pixels."""
        XScreen._errors.clear()
        before = time.monotonic()
        image = XScreen._xlib.XGetImage(self.handle, drawable, x, y, width, height, _ALL_PLANES, _Z_PIXMAP)
        taken = (before + time.monotonic()) / 2
        if not image:
            raise HarnessError(f"screenshot failed: X error {XScreen._errors} reading {width}x{height} "
                               f"at ({x}, {y}) of {drawable:#x}")
        try:
            fields = image.contents
            if (fields.red_mask, fields.green_mask, fields.blue_mask) != (0xFF0000, 0xFF00, 0xFF):
                raise HarnessError("screenshot failed: the display is not 24-bit RGB")
            data = ctypes.string_at(fields.data, fields.bytes_per_line * fields.height)
            return image_from_zpixmap(data, fields.width, fields.height, fields.bytes_per_line,
                                      fields.bits_per_pixel, fields.byte_order), taken
        finally:
            _X_DESTROY_IMAGE(image.contents.f.destroy_image)(image)


_x_screens: dict[str, XScreen] = {}


def x_screen(env: dict) -> XScreen:
    """The harness's connection to the display of env (opened once, closed by close_x_screen)."""
    name = env["DISPLAY"]
    if name not in _x_screens:
        _x_screens[name] = XScreen(name)
    return _x_screens[name]


def close_x_screen(name: str) -> None:
    screen = _x_screens.pop(name, None)
    if screen is not None:
        screen.close()


def image_from_zpixmap(data: bytes, width: int, height: int, bytes_per_line: int, bits_per_pixel: int,
                       byte_order: int) -> Image:
    """The RGB picture of a 24-bit TrueColor image in the server's Z format: three or four bytes a
    pixel, either byte order, rows possibly padded."""
    size = bits_per_pixel // 8
    if size not in (3, 4) or bytes_per_line < width * size or len(data) < bytes_per_line * height:
        raise HarnessError(f"unexpected picture: {width}x{height}, {bits_per_pixel} bits a pixel, "
                           f"{bytes_per_line} bytes a row, {len(data)} bytes")
    if bytes_per_line != width * size:
        data = b"".join(data[row * bytes_per_line:row * bytes_per_line + width * size] for row in range(height))
    else:
        data = data[:width * height * size]
    # Least significant byte first: blue, green, red (and a byte unused at four bytes a pixel).
    offsets = (2, 1, 0) if byte_order == 0 else (size - 3, size - 2, size - 1)
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = (data[offset::size] for offset in offsets)
    return Image(width, height, bytes(rgb))


def capture_screen(env: dict, area: tuple[int, int, int, int] | None = None) -> Image:
    """Screenshot of the whole virtual screen, or of the area (x, y, width, height) of it, clipped
    to the screen."""
    screen = x_screen(env)
    screen_width, screen_height = screen.size(screen.root)
    x, y, width, height = area or (0, 0, screen_width, screen_height)
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(screen_width, x + width), min(screen_height, y + height)
    if x1 <= x0 or y1 <= y0:
        raise HarnessError(f"area ({x}, {y}, {width}, {height}) lies outside the screen")
    return screen.read(screen.root, x0, y0, x1 - x0, y1 - y0)[0]


def capture_window_timed(env: dict, window: "Window") -> tuple["Image", float]:
    """Screenshot of one window as it is now and the monotonic time at which it was taken (the
    middle of the server's copy of its pixels; converting them comes after)."""
    screen = x_screen(env)
    width, height = screen.size(int(window.id))
    return screen.read(int(window.id), 0, 0, width, height)


def encode_png(image: Image) -> bytes:
    """The image as an 8-bit RGB PNG."""
    def chunk(kind: bytes, body: bytes) -> bytes:
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    stride = image.width * 3
    # Each row starts with its filter type, 0 (none).
    rows = b"".join(b"\0" + image.rgb[row * stride:(row + 1) * stride] for row in range(image.height))
    header = struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 6))
            + chunk(b"IEND", b""))


def save_png(image: Image, path: Path) -> Path:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(encode_png(image))
    return path


# ----------------------------------------------------------------------------------------------
# Test case base


class VantorelTestCase(unittest.TestCase):
    """Base class: each test gets a virtual display, a Wine prefix of its own whose server and
    system processes stay up for all its runs, a private run folder per run, and clean-up of
    every process it started. Start the program with start_program(); drive it with the input
    methods.
    """

    @classmethod
    def setUpClass(cls):
        # One display and one prefix for the class's tests: Wine's start (its server and system
        # processes) costs about two seconds of processor time, paid once per class. Each test
        # still ends every program it started, and starts with the pointer where a new display
        # puts it and no key or button held (tearDown).
        cls.display = VirtualDisplay()
        cls.addClassCleanup(cls.display.stop)
        cls.wine_prefix = Path(tempfile.mkdtemp(prefix="vantorel-prefix-")) / "prefix"
        cls.addClassCleanup(shutil.rmtree, cls.wine_prefix.parent, ignore_errors=True)
        clone_prefix(WINE_PREFIX, cls.wine_prefix)
        cls.env = wine_environment(cls.display.name, prefix=cls.wine_prefix)
        env = cls.env
        cls.addClassCleanup(lambda: stop_wineserver(env))
        start_wine(cls.env)

    def setUp(self):
        self.artifacts = ARTIFACTS_DIR / ("dxvk" if on_dxvk() else "") / self.id()
        shutil.rmtree(self.artifacts, ignore_errors=True)
        self.program: ProgramRun | None = None
        self._runs = 0
        self._held_keys: set[str] = set()
        self._held_buttons: set[int] = set()
        # Last in, first out: the program ends before the input is put back.
        self.addCleanup(self.reset_input)
        self.addCleanup(self.end_program)

    def reset_input(self) -> None:
        """Releases what this test left held and puts the pointer where a new display has it, so
        that the class's next test starts as on a display of its own."""
        for key in self._held_keys:
            run_tool(self.env, "xdotool", "keyup", key, check=False)
        for button in self._held_buttons:
            run_tool(self.env, "xdotool", "mouseup", str(button), check=False)
        run_tool(self.env, "xdotool", "mousemove", str(SCREEN_WIDTH // 2), str(SCREEN_HEIGHT // 2), check=False)

    def start_program(self, config=None, remove=(), files=None, message_boxes=False, args=(),
                      trace=(), launcher=(), one_core=True) -> ProgramRun:
        """Prepares a fresh run folder (see prepare_run_folder) and starts Vantorel.exe in it.
        message_boxes=True turns on Wine's message-box trace (needed by wait_for_message_box);
        trace names further Wine debug channels to turn on (their lines go to stderr_text);
        args are the program's command-line arguments; launcher goes between wine and the program
        (["start", "/wait", "/min"] starts it minimised, as a minimised shortcut does);
        one_core=False runs it with Wine's and Mesa's default threads (see wine_environment),
        where the driver can queue frames.
        A program still running from earlier in the test is ended first."""
        self.end_program()
        folder = Path(tempfile.mkdtemp(prefix="vantorel-e2e-"))
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        prepare_run_folder(folder, config=config, remove=remove, files=files)
        self._runs += 1
        self.program = ProgramRun(folder, self.display.name, message_boxes=message_boxes, args=args, trace=trace,
                                  prefix=self.wine_prefix, launcher=launcher, one_core=one_core)
        return self.program

    def end_program(self) -> None:
        """Ends the current program, if any, with every process of its session (its console
        host, a debugger a crash started), and keeps its console transcript and Wine's standard
        error next to the screenshots. The prefix's server and system processes stay up for the
        test's next run."""
        program, self.program = self.program, None
        if program is None:
            return
        try:
            program.stop()
        finally:
            suffix = "" if self._runs == 1 else f"-{self._runs}"
            self.artifacts.mkdir(parents=True, exist_ok=True)
            (self.artifacts / f"console{suffix}.txt").write_text(program.console_text + "\n", encoding="utf-8")
            (self.artifacts / f"wine-stderr{suffix}.txt").write_text(program.stderr_text, encoding="utf-8")
        if on_dxvk():
            self.assert_ran_on_dxvk(program)

    def assert_ran_on_dxvk(self, program: ProgramRun) -> None:
        """A run on DXVK must have loaded DXVK's d3d11.dll from its own folder: a Wine that fell
        back to its built-in one would pass every test on the wrong Direct3D. The program
        imports d3d11.dll, so every run that started loaded one."""
        loaded = program.d3d11_loaded()
        if loaded is None or loaded[1] != "native" or not loaded[0].lower().endswith(
                "\\" + program.folder.name.lower() + "\\d3d11.dll"):
            raise HarnessError(f"the run was meant for DXVK but loaded {loaded or 'no d3d11.dll'}")

    # Windows ----------------------------------------------------------------------------------

    def find_window(self, title_regex: str, timeout: float | None = None) -> Window:
        """Waits for a mapped window whose title matches and returns its geometry."""
        timeout = timeout or scaled(WINDOW_TIMEOUT)
        condition = lambda: first_window(self.env, title_regex)
        if self.program is not None:
            window_id = self.program._wait(condition, timeout, f"a window titled {title_regex!r}")
        else:
            window_id = wait_until(condition, timeout, f"a window titled {title_regex!r}")
        return window_geometry(self.env, window_id)

    def find_main_window(self, timeout: float | None = None) -> Window:
        return self.find_window(f"^{MAIN_WINDOW_TITLE}$", timeout)

    def run_window_tool(self, command: str) -> dict:
        """Runs the test-only window_tool.exe under the test's prefix and display (minimize,
        restore, close or describe the main window) and returns what describe prints as a dict."""
        tool = TOOLS_DIR / "window_tool.exe"
        if not tool.is_file():
            raise HarnessError(f"no {tool}: build the windows preset first")
        try:
            result = subprocess.run(["wine", str(tool), command], env=self.env, stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=scaled(WINDOW_TIMEOUT))
        except subprocess.TimeoutExpired:
            raise HarnessError(f"window_tool {command} did not finish") from None
        if result.returncode != 0:
            raise HarnessError(f"window_tool {command} failed ({result.returncode}): "
                               f"{result.stderr.decode(errors='replace')[-500:]}")
        values = {}
        for line in result.stdout.decode(errors="replace").splitlines():
            name, sep, value = line.strip().partition("=")
            if sep:
                values[name] = value
        return values

    def window_exists(self, window: Window) -> bool:
        return window.id in search_windows(self.env, ".*")

    # Input ------------------------------------------------------------------------------------

    # No --sync on pointer moves: while the program confines the cursor to its window, a move
    # that cannot happen would leave xdotool waiting.

    def move_pointer(self, x: int, y: int) -> None:
        """Moves the pointer to a screen position."""
        xdotool(self.env, "mousemove", str(x), str(y))

    def move_pointer_into(self, window: Window, x: int | None = None, y: int | None = None) -> None:
        """Moves the pointer into window (its centre, or (x, y) relative to its top-left corner).
        Without a window manager the keyboard focus follows the pointer, so do this before keys."""
        cx, cy = window.center
        self.move_pointer(window.x + x if x is not None else cx, window.y + y if y is not None else cy)
        time.sleep(0.2)  # let Wine take the focus change before the first key

    def move_pointer_by(self, dx: int, dy: int) -> None:
        """Relative pointer motion (arrives as raw mouse movement)."""
        xdotool(self.env, "mousemove_relative", "--", str(dx), str(dy))

    def key(self, *keys: str) -> None:
        """Presses and releases each key in turn (xdotool key names: Escape, w, shift, alt+F4)."""
        xdotool(self.env, "key", "--delay", "60", *keys)

    def key_down(self, *keys: str) -> None:
        self._held_keys.update(keys)
        xdotool(self.env, "keydown", *keys)

    def key_up(self, *keys: str) -> None:
        xdotool(self.env, "keyup", *keys)
        self._held_keys.difference_update(keys)

    def click(self, button: int = 1) -> None:
        """Button 1 left, 2 middle, 3 right."""
        xdotool(self.env, "click", str(button))

    def button_down(self, button: int = 1) -> None:
        self._held_buttons.add(button)
        xdotool(self.env, "mousedown", str(button))

    def button_up(self, button: int = 1) -> None:
        xdotool(self.env, "mouseup", str(button))
        self._held_buttons.discard(button)

    def scroll(self, notches: int) -> None:
        """Turns the wheel: positive notches away from the user (button 4), negative towards (5)."""
        button = "4" if notches > 0 else "5"
        for _ in range(abs(notches)):
            xdotool(self.env, "click", button)

    # Screenshots ------------------------------------------------------------------------------

    def screenshot(self, name: str | None = None, window: Window | None = None) -> Image:
        """Captures the screen (or just window's rectangle); with a name, also saves
        <artifacts>/<test id>/<name>.png for a person to look at."""
        area = None if window is None else (window.x, window.y, window.width, window.height)
        image = capture_screen(self.env, area)
        if name:
            save_png(image, self.artifacts / f"{name}.png")
        return image

    # Ending -----------------------------------------------------------------------------------

    def quit_with_escape(self, window: Window, timeout: float | None = None) -> int:
        """Moves the pointer into the window, presses Escape and returns the exit code."""
        self.move_pointer_into(window)
        self.key("Escape")
        return self.program.wait_for_exit(timeout)
