"""End-to-end test of the release for Windows users: scripts/package.sh packs the built tree, the
zip is unpacked into an empty folder and the program runs from there under Wine; the executable's
version resource (what its Properties dialog shows) carries the project's version."""

import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

from vantorel_e2e import BIN_DIR, REPO_ROOT, ProgramRun, VantorelTestCase, scaled

BUILD_DIR = BIN_DIR.parent
SHADERS = sorted(path.name for path in (REPO_ROOT / "shaders").glob("*.hlsl"))
PACKAGE_TIMEOUT = 120


def project_version() -> str:
    """The version project() set, as the build tree's cache records it."""
    cache = (BUILD_DIR / "CMakeCache.txt").read_text()
    match = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(\d+\.\d+\.\d+)$", cache, re.M)
    if not match:
        raise AssertionError(f"no project version in {BUILD_DIR / 'CMakeCache.txt'}")
    return match.group(1)


# ----------------------------------------------------------------------------------------------
# The version resource, read from the PE file as Windows' GetFileVersionInfo would find it:
# resource type 16 (RT_VERSION), a VS_VERSIONINFO tree of (length, value length, type, key, value,
# children) nodes, each aligned to 4 bytes.

RT_VERSION = 16
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


def read_version_resource(exe: bytes) -> bytes:
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    if exe[pe:pe + 4] != b"PE\0\0":
        raise AssertionError("not a PE file")
    section_count, optional_size = struct.unpack_from("<H12xH", exe, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", exe, optional)[0] != 0x20B:
        raise AssertionError("not a 64-bit PE file")
    resource_rva = struct.unpack_from("<I", exe, optional + 112 + 2 * 8)[0]  # data directory 2
    sections = []
    for index in range(section_count):
        header = optional + optional_size + 40 * index
        virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from("<IIII", exe, header + 8)
        sections.append((virtual_address, max(virtual_size, raw_size), raw_offset))

    def offset_of(rva):
        for address, size, raw in sections:
            if address <= rva < address + size:
                return rva - address + raw
        raise AssertionError(f"address {rva:#x} is in no section")

    root = offset_of(resource_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", exe, root + directory + 12)
        for index in range(named + numbered):
            name, target = struct.unpack_from("<II", exe, root + directory + 16 + 8 * index)
            yield name, target

    def first_leaf(target):
        while target & 0x80000000:
            target = next(entries(target & 0x7FFFFFFF))[1]
        data_rva, size = struct.unpack_from("<II", exe, root + target)
        start = offset_of(data_rva)
        return exe[start:start + size]

    for name, target in entries(0):
        if name == RT_VERSION:
            return first_leaf(target)
    raise AssertionError("the executable has no version resource")


def parse_version_node(data: bytes, start: int = 0):
    """One node of the tree: (key, value bytes, text flag, children, end offset)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, start)
    key_end = start + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[start + 6:key_end].decode("utf-16-le")
    value_start = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if is_text else value_length
    value = data[value_start:value_start + value_bytes]
    children = []
    child = (value_start + value_bytes + 3) & ~3
    while child < start + length:
        node = parse_version_node(data, child)
        children.append(node)
        child = (node[4] + 3) & ~3
    return key, value, is_text, children, start + length


def version_info(exe: bytes) -> dict:
    """{'fixed': (file version, product version), 'strings': {name: text}}."""
    key, value, _, children, _ = parse_version_node(read_version_resource(exe))
    if key != "VS_VERSION_INFO":
        raise AssertionError(f"version resource starts with {key!r}")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", value)
    if signature != FIXED_FILE_INFO_SIGNATURE:
        raise AssertionError(f"VS_FIXEDFILEINFO signature {signature:#x}")

    def quad(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    strings = {}
    for child_key, _, _, tables, _ in children:
        if child_key == "StringFileInfo":
            for _, _, _, entries, _ in tables:
                for name, text, _, _, _ in entries:
                    strings[name] = text.decode("utf-16-le").rstrip("\0")
    return {"fixed": (quad(file_ms, file_ls), quad(product_ms, product_ls)), "strings": strings}


# ----------------------------------------------------------------------------------------------


PACKAGE = {}


def setUpModule():
    """Packs the built tree once for every test of the module, into a folder of its own."""
    version = project_version()
    out_dir = Path(tempfile.mkdtemp(prefix="vantorel-dist-"))
    unittest.addModuleCleanup(shutil.rmtree, out_dir, ignore_errors=True)
    result = subprocess.run([str(REPO_ROOT / "scripts/package.sh"), str(BUILD_DIR), str(out_dir)],
                            capture_output=True, text=True, timeout=scaled(PACKAGE_TIMEOUT))
    if result.returncode != 0:
        raise AssertionError(f"package.sh failed:\n{result.stdout}\n{result.stderr}")
    PACKAGE.update(version=version, folder_name=f"Vantorel-{version}-win64",
                   zip_path=Path(result.stdout.strip().splitlines()[-1]))


def unpack(test: unittest.TestCase) -> Path:
    """Unpacks the zip into an empty folder of the test's own; returns the runnable folder."""
    destination = Path(tempfile.mkdtemp(prefix="vantorel-unpacked-"))
    test.addCleanup(shutil.rmtree, destination, ignore_errors=True)
    with zipfile.ZipFile(PACKAGE["zip_path"]) as archive:
        archive.extractall(destination)
    return destination / PACKAGE["folder_name"]


class PackageContentTest(unittest.TestCase):

    def setUp(self):
        self.version = PACKAGE["version"]
        self.folder_name = PACKAGE["folder_name"]
        self.zip_path = PACKAGE["zip_path"]

    def test_zip_is_named_after_the_version_and_holds_one_runnable_folder(self):
        self.assertEqual(self.zip_path.name, f"{self.folder_name}.zip")
        with zipfile.ZipFile(self.zip_path) as archive:
            files = sorted(name for name in archive.namelist() if not name.endswith("/"))
        expected = sorted([f"{self.folder_name}/Vantorel.exe", f"{self.folder_name}/config.ini",
                           f"{self.folder_name}/README.txt"]
                          + [f"{self.folder_name}/Shaders/{name}" for name in SHADERS])
        self.assertEqual(files, expected)

    def test_text_files_are_the_sample_configuration_and_a_readme_with_windows_line_ends(self):
        folder = unpack(self)
        config = (folder / "config.ini").read_bytes()
        readme = (folder / "README.txt").read_bytes()
        for name, text in (("config.ini", config), ("README.txt", readme)):
            with self.subTest(file=name):
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), "every line ends in CR LF")
        self.assertEqual(config.replace(b"\r\n", b"\n"), (REPO_ROOT / "config/config.ini").read_bytes())
        readme_text = readme.decode("ascii")
        self.assertNotIn("@", readme_text, "a placeholder was left unfilled")
        for expected in (f"Vantorel {self.version}", "D3DCompiler_47.dll", "Windows 7", "Windows 8.1",
                         "Escape", "--frame-log", "config.ini"):
            self.assertIn(expected, readme_text)

    def test_version_resource_shows_the_project_version(self):
        exe = (unpack(self) / "Vantorel.exe").read_bytes()
        info = version_info(exe)
        numbers = tuple(int(part) for part in self.version.split(".")) + (0,)
        self.assertEqual(info["fixed"], (numbers, numbers))
        strings = info["strings"]
        self.assertEqual(strings.get("FileVersion"), self.version)
        self.assertEqual(strings.get("ProductVersion"), self.version)
        self.assertEqual(strings.get("ProductName"), "Vantorel")
        self.assertEqual(strings.get("OriginalFilename"), "Vantorel.exe")


class PackagedProgramTest(VantorelTestCase):

    def test_unpacked_program_runs_to_its_first_frame_and_ends_by_itself(self):
        folder = unpack(self)
        # The frame log is the program's own record of every presented frame.
        self.program = ProgramRun(folder, self.display.name, message_boxes=True,
                                  args=["--frame-log", "frames.csv", "--seconds", "2"],
                                  prefix=self.wine_prefix)
        self.assertEqual(self.program.wait_for_exit(scaled(90)), 0, self.program.diagnostics())
        self.assertEqual(self.program.message_boxes, [])
        rows = (folder / "frames.csv").read_text().splitlines()
        self.assertTrue(rows[0].startswith("frame,"), rows[:1])
        self.assertGreaterEqual(len(rows), 2, "no frame was presented")
        self.assertTrue(rows[1].startswith("0,"), rows[1])


if __name__ == "__main__":
    unittest.main()
