"""End-to-end tests of Vantorel.exe with broken shader files: each fault in a file (every fault in
main, one at each loading step in the other two) ends start-up with the failing step's box, then
the shader stage's sentence, exit code 0, and the debug console's two error lines with the box's
code. A compile error the compiler explains is followed by a second box with the compiler's
message, which the console also shows between the two error lines; a shader that asks for what
the program does not bind gets a box of its own naming the file, the stage and what it asked for.
The files are taken from the runnable folder and broken one way each, so the tests follow the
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
CONTRACT_REFUSED = re.compile(
    r"^The shader \.\\Shaders\\(\w+)\.hlsl asks for what the program does not give it:\n")
FILE_NOT_FOUND = 0x80070002  # the platform's "file not found" as a result code
BAD_FORMAT = 0x8007000B  # what a shader refused for asking too much ends the stage with
COMPILER_BOX = re.compile(r"^The shader compiler's message for \.\\Shaders\\(\w+)\.hlsl:\n\n(.+)$", re.S)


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


def constants_from_a_texture(source: str) -> str:
    """The vertex shader reads a texture at t0 as well as the constant buffer the program binds."""
    with_texture = source.replace("struct VertexInput",
                                  "Texture2D<float4> Extra : register(t0);\n\nstruct VertexInput", 1)
    return changed(source, re.sub(r"(output\.position = mul\(position, projection\));",
                                  r"\1 * Extra.Load(int3(0, 0, 0)).x;", with_texture, count=1))


def broken_line(source: str) -> str:
    return source + "\nfloat4 Broken( {\n"


def broken_line_number(source: str) -> int:
    """The line of the text broken_line adds, counted from 1."""
    return source.count("\n") + 2


# fault: (new file content from the shipped source, or None to delete the file; expected box;
# whether the compiler's message follows in a box of its own)
FAULTS = {
    "missing": (None, COMPILE_REFUSED, False),
    "empty": (lambda source: "", COMPILE_REFUSED, True),
    "syntax error": (broken_line, COMPILE_REFUSED, True),
    "no VShader": (lambda source: rename_entry_point(source, "VShader"), COMPILE_REFUSED, True),
    "no PShader": (lambda source: rename_entry_point(source, "PShader"), COMPILE_REFUSED, True),
    "COLOR replaced in the vertex input": (rename_vertex_color, LAYOUT_REFUSED, False),
    "a texture at t0": (constants_from_a_texture, CONTRACT_REFUSED, False),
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
            make, expected_box, explained = FAULTS[fault]
            with self.subTest(file=name, fault=fault):
                broken = {} if make is None else {f"Shaders/{name}.hlsl": make(source)}
                removed = [f"Shaders/{name}.hlsl"] if make is None else []
                code, detail, _, _ = self.check_shader_stage_fails(
                    expected_box, files=broken, remove=removed, explained=explained)
                if fault == "missing":
                    self.assertEqual(code & 0xFFFFFFFF, FILE_NOT_FOUND)
                if expected_box is CONTRACT_REFUSED:
                    self.assertEqual(code & 0xFFFFFFFF, BAD_FORMAT)
                    self.assertEqual(detail.group(1), name)
                    self.assertIn('vertex shader: texture "Extra" at t0', detail.string)

    def test_a_syntax_error_shows_its_line_in_a_box_and_on_the_console(self):
        # The line of the error reaches the user twice: in the compiler's box, which needs no
        # console, and on the debug console.
        source = shipped_source("test")
        line = broken_line_number(source)
        _, _, explanation, console = self.check_shader_stage_fails(
            COMPILE_REFUSED, files={"Shaders/test.hlsl": broken_line(source)}, explained=True)
        self.assertEqual(explanation.group(1), "test")
        # Windows' compiler writes "test.hlsl(LINE,COLUMN)", Wine's "test.hlsl:LINE:COLUMN".
        at_line = re.compile(rf"test\.hlsl(\({line},|:{line}:)")
        self.assertRegex(explanation.group(2), at_line)
        self.assertRegex("\n".join(console), at_line)

    def test_faults_are_met_in_load_order_and_the_first_one_ends_the_stage(self):
        main, test, plain = (shipped_source(name) for name in SHADER_FILES)
        cases = [
            # A fault in main is found before the syntax error in test is ever compiled.
            ({"Shaders/main.hlsl": rename_vertex_color(main),
              "Shaders/test.hlsl": broken_line(test)}, LAYOUT_REFUSED, False),
            # main loads, test fails, and plain (whose layout would fail) is never compiled.
            ({"Shaders/test.hlsl": rename_entry_point(test, "PShader"),
              "Shaders/plain.hlsl": rename_vertex_color(plain)}, COMPILE_REFUSED, True),
            # A missing input keeps its own box even when the shader also asks for a texture:
            # the check of what a shader asks for runs only once the loading steps succeeded.
            ({"Shaders/main.hlsl": rename_vertex_color(constants_from_a_texture(main))},
             LAYOUT_REFUSED, False),
        ]
        for files, expected_box, explained in cases:
            with self.subTest(files=sorted(files)):
                self.check_shader_stage_fails(expected_box, files=files, explained=explained)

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

    def check_shader_stage_fails(self, expected_box: re.Pattern, files=None, remove=(),
                                 explained=False):
        """Runs the program with the given shader files, checks the boxes (the step's, with
        explained the compiler's message, then the stage's sentence), the exit code and the
        console. Returns the failing call's result code, the step box's match, the compiler box's
        match (None without one) and the console lines between the two error lines."""
        program = self.start_program(config=DEBUG_ON, files=files, remove=remove,
                                     message_boxes=True)
        detail = program.dismiss_message_box()
        match = expected_box.match(detail)
        self.assertIsNotNone(match, f"unexpected box {detail!r}\n{program.diagnostics()}")
        explanation = None
        if explained:
            text = program.dismiss_message_box()
            explanation = COMPILER_BOX.match(text)
            self.assertIsNotNone(explanation, f"not the compiler's message: {text!r}")
        self.assertEqual(program.dismiss_message_box(), STAGE_SENTENCE)
        self.assertEqual(program.wait_for_exit(), 0)
        self.assertEqual(len(program.message_boxes), 3 if explained else 2, program.message_boxes)

        # The failing call's error line completes the stage's opening text, the entry function's
        # line repeats the code, and the later stages and the main loop never run. Between the two
        # stands what the step found: the compiler's message, or what the shader asked for.
        code = signed_code(match.group(1)) if expected_box is not CONTRACT_REFUSED else signed_code(
            f"{BAD_FORMAT:X}")
        self.assertLess(code, 0)
        lines = program.console_lines()
        self.assertIn(f"Loading shaders... ERROR: {code}", lines, program.console_text)
        index = lines.index(f"Loading shaders... ERROR: {code}")
        self.assertIn(f"ERROR: {code}", lines[index + 1:], program.console_text)
        last = lines.index(f"ERROR: {code}", index + 1)
        between = lines[index + 1:last]
        if explained:
            # The compiler's first line, as the console shows it (long lines may be wrapped).
            first_line = explanation.group(2).split("\n")[0]
            self.assertIn(first_line.replace(" ", ""), "".join(between).replace(" ", ""),
                          program.console_text)
        elif expected_box is CONTRACT_REFUSED:
            self.assertTrue(between and all(line.startswith(("vertex shader: ", "pixel shader: "))
                                            for line in between), program.console_text)
        else:
            self.assertEqual(between, [], program.console_text)
        self.assertEqual(lines[last + 1:], [], program.console_text)
        self.end_program()
        return code, match, explanation, between


if __name__ == "__main__":
    unittest.main()
