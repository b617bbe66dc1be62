"""Prints what CTest registers as end-to-end entries, one a line: each test class that runs the
program (module.Class) on its own, so that its methods share one display and one Wine prefix
(started once for the class, as Wine's start costs about two seconds of processor time) while the
classes run side by side; the tests that need no Wine (the harness's own checks) of a module as
one entry, as starting Python is most of their time: the module, or, where the module also holds
tests that run the program, each of its other classes, so that no test runs under two entries.
With --dxvk, the test methods marked to run on DXVK as well (also_on_dxvk).
Imports the test modules only; nothing runs."""

import sys
import unittest
from pathlib import Path

FOLDER = Path(__file__).resolve().parent


def tests(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from tests(item)
        else:
            yield item


def discover():
    """Every test of the folder's test_*.py modules."""
    suite = unittest.defaultTestLoader.discover(str(FOLDER), pattern="test_*.py", top_level_dir=str(FOLDER))
    return list(tests(suite))


def entries(found) -> list:
    """The CTest entries for the tests found, sorted."""
    from vantorel_e2e import VantorelTestCase

    def runs_program(test):
        return isinstance(test, VantorelTestCase)

    def module_of(test):
        return type(test).__module__

    mixed = {module_of(test) for test in found if runs_program(test)}
    names = set()
    for test in found:
        if runs_program(test) or module_of(test) in mixed:
            names.add(f"{module_of(test)}.{type(test).__qualname__}")
        else:
            names.add(module_of(test))
    return sorted(names)


def covers(entry: str, test_id: str) -> bool:
    """Whether `python -m unittest entry` runs the test."""
    return test_id == entry or test_id.startswith(entry + ".")


def runs_on_dxvk(test) -> bool:
    """Whether the test is a method marked with also_on_dxvk."""
    from vantorel_e2e import VantorelTestCase
    method = getattr(test, test._testMethodName, None)
    return isinstance(test, VantorelTestCase) and getattr(method, "also_on_dxvk", False)


def main() -> int:
    dxvk = sys.argv[1:] == ["--dxvk"]
    if sys.argv[1:] and not dxvk:
        print("usage: list_tests.py [--dxvk]", file=sys.stderr)
        return 2
    found = discover()
    failed = [test.id() for test in found if test.id().startswith("unittest.loader")]
    if failed:
        print(f"could not load {failed}", file=sys.stderr)
        return 1
    if dxvk:
        print("\n".join(sorted(test.id() for test in found if runs_on_dxvk(test))))
    else:
        print("\n".join(entries(found)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
