"""End-to-end tests of Vantorel.exe with broken shader files: each fault in a file (every fault in
main, one at each loading step in the other two) ends start-up with the failing step's box, then
the shader stage's sentence, exit code 0, and the debug console's two error lines with the box's
code. The files are taken from the runnable folder and broken one way each, so the tests follow the
shipped shaders.

A crash of the program shows as an exit code other than 0 (Wine passes on the low bits of the
exception code), as a program that ends before its main loop or its boxes, or as a hang: every
case checks all three. Wine's "Unhandled page fault" line on standard error is not used on its
own: the prefix's helper processes, started with the program and writing to the same stream,
were seen to print it under load (a device host failing to start its USB services) while the
program itself ran to the expected end.
"""

import re
import unittest

from vantorel_e2e import BIN_DIR, VantorelTestCase

DEBUG_ON = {"game": {"Debug": 1}}
SHADER_FILES = ["main", "test", "plain"]  # in the order the stage loads them

STAGE_SENTENCE = "Shaders initialization failed! Program will now terminate."
COMPILE_REFUSED = re.compile(
    r"^Unable to compile shader from file\.\nError code: .+ \(0x([0-9A-F]+)\)$")
LAYOUT_REFUSED = re.compile(
    r"^Unable to create input layout from shader\.\nError code: .+ \(0x([0-9A-F]+)\)$")
FILE_NOT_FOUND = 0x80070002  # the platform's "file not found" as a result code


# The colour line of the vertex input (the pixel input has one of its own further down).
VERTEX_COLOR = re.compile(r"(struct VertexInput\s*\{[^}]*?)float4 (\w+) : COLOR;")


def shipped_source(name: str) -> str:
    return (BIN_DIR / "Shaders" / f"{name}.hlsl").read_text(encoding="utf-8")


def changed(source: str, new: str) -> str:
    """Guards every fault against a shader edit that would make it a no-op."""
    if new == source:
        raise AssertionError("the fault did not change the shader source")
    return new


def rename_entry_point(source: str, entry: str) -> str:
    return changed(source, source.replace(f"{entry}(", f"{entry}Renamed("))


def rename_vertex_color(source: str) -> str:
    """The vertex input asks for TEXCOORD0 where the layout supplies COLOR."""
    return changed(source, VERTEX_COLOR.sub(r"\1float4 \2 : TEXCOORD0;", source, count=1))


def drop_vertex_color(source: str) -> str:
    """The vertex input takes the position alone and the colour becomes a constant."""
    match = VERTEX_COLOR.search(source)
    if not match:
        raise AssertionError("no COLOR in the vertex input")
    without = VERTEX_COLOR.sub(r"\1", source, count=1)
    return changed(source, without.replace(f"input.{match.group(2)}", "float4(1, 1, 1, 1)"))


# fault: (new file content from the shipped source, or None to delete the file; expected box)
FAULTS = {
    "missing": (None, COMPILE_REFUSED),
    "empty": (lambda source: "", COMPILE_REFUSED),
    "syntax error": (lambda source: source + "\nfloat4 Broken( {\n", COMPILE_REFUSED),
    "no VShader": (lambda source: rename_entry_point(source, "VShader"), COMPILE_REFUSED),
    "no PShader": (lambda source: rename_entry_point(source, "PShader"), COMPILE_REFUSED),
    "COLOR replaced in the vertex input": (rename_vertex_color, LAYOUT_REFUSED),
}


def signed_code(hex_text: str) -> int:
    value = int(hex_text, 16)
    return value - (1 << 32) if value >= 1 << 31 else value


# The three files go through one loading function, one step after another: compiling the vertex
# shader, making its input layout, compiling the pixel shader. Every fault above meets main; test
# and plain each meet one fault per step (a missing file fails the first compile), which is what
# could differ for them: the stage's check after their load, and their own sources.
ONE_PER_STEP = ("missing", "COLOR replaced in the vertex input", "no PShader")


class ShaderFaultTest(VantorelTestCase):

    # One test per table, so that they run side by side.

    def test_each_fault_in_main_shows_its_box_then_the_stage_sentence(self):
        self.check_faults_in("main", FAULTS)

    def test_a_fault_at_each_step_in_test_and_plain_shows_its_box_then_the_stage_sentence(self):
        for name in ("test", "plain"):
            self.check_faults_in(name, ONE_PER_STEP)

    def check_faults_in(self, name: str, faults) -> None:
        source = shipped_source(name)
        for fault in faults:
            make, expected_box = FAULTS[fault]
            with self.subTest(file=name, fault=fault):
                broken = {} if make is None else {f"Shaders/{name}.hlsl": make(source)}
                removed = [f"Shaders/{name}.hlsl"] if make is None else []
                code = self.check_shader_stage_fails(expected_box, files=broken, remove=removed)
                if fault == "missing":
                    self.assertEqual(code & 0xFFFFFFFF, FILE_NOT_FOUND)

    def test_faults_are_met_in_load_order_and_the_first_one_ends_the_stage(self):
        main, test, plain = (shipped_source(name) for name in SHADER_FILES)
        cases = [
            # A fault in main is found before the syntax error in test is ever compiled.
            ({"Shaders/main.hlsl": rename_vertex_color(main),
              "Shaders/test.hlsl": test + "\nfloat4 Broken( {\n"}, LAYOUT_REFUSED),
            # main loads, test fails, and plain (whose layout would fail) is never compiled.
            ({"Shaders/test.hlsl": rename_entry_point(test, "PShader"),
              "Shaders/plain.hlsl": rename_vertex_color(plain)}, COMPILE_REFUSED),
        ]
        for files, expected_box in cases:
            with self.subTest(files=sorted(files)):
                self.check_shader_stage_fails(expected_box, files=files)

    def test_vertex_input_without_color_loads_because_the_layout_may_supply_more(self):
        # Direct3D accepts a layout with elements the shader does not read; only an input the
        # layout lacks is refused (the COLOR-replaced fault above).
        program = self.start_program(
            config=DEBUG_ON, message_boxes=True,
            files={"Shaders/test.hlsl": drop_vertex_color(shipped_source("test"))})
        window = self.find_main_window()
        program.wait_for_console("Entering main loop...")
        self.assertIn("Loading shaders... done", program.console_lines())
        self.assertEqual(self.quit_with_escape(window), 0)
        self.assertEqual(program.message_boxes, [])

    # ------------------------------------------------------------------------------------------

    def check_shader_stage_fails(self, expected_box: re.Pattern, files=None, remove=()) -> int:
        """Runs the program with the given shader files, checks the two boxes, the exit code and
        the console, and returns the failing call's result code."""
        program = self.start_program(config=DEBUG_ON, files=files, remove=remove,
                                     message_boxes=True)
        detail = program.dismiss_message_box()
        match = expected_box.match(detail)
        self.assertIsNotNone(match, f"unexpected box {detail!r}\n{program.diagnostics()}")
        self.assertEqual(program.dismiss_message_box(), STAGE_SENTENCE)
        self.assertEqual(program.wait_for_exit(), 0)
        self.assertEqual(len(program.message_boxes), 2, program.message_boxes)

        # The failing call's error line completes the stage's opening text, the entry function's
        # line repeats the code, and the later stages and the main loop never run.
        code = signed_code(match.group(1))
        self.assertLess(code, 0)
        lines = program.console_lines()
        self.assertIn(f"Loading shaders... ERROR: {code}", lines, program.console_text)
        index = lines.index(f"Loading shaders... ERROR: {code}")
        self.assertEqual(lines[index + 1], f"ERROR: {code}")
        self.assertEqual(lines[index + 2:], [], program.console_text)
        self.end_program()
        return code


if __name__ == "__main__":
    unittest.main()
