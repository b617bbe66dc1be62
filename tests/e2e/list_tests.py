"""Prints what CTest registers as end-to-end entries, one a line: each test method that runs the
program (module.Class.method) on its own, so the entries run side by side and the longest table
rather than the sum of them sets the pace; a module whose tests need no Wine (the harness's own
checks) as one entry, as starting Python is most of their time. Imports the test modules only;
nothing runs."""

import sys
import unittest
from pathlib import Path


def tests(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from tests(item)
        else:
            yield item


def entry(test) -> str:
    from vantorel_e2e import VantorelTestCase
    return test.id() if isinstance(test, VantorelTestCase) else type(test).__module__


def main() -> int:
    folder = Path(__file__).resolve().parent
    suite = unittest.defaultTestLoader.discover(str(folder), pattern="test_*.py", top_level_dir=str(folder))
    found = list(tests(suite))
    failed = [test.id() for test in found if test.id().startswith("unittest.loader")]
    if failed:
        print(f"could not load {failed}", file=sys.stderr)
        return 1
    print("\n".join(sorted({entry(test) for test in found})))
    return 0


if __name__ == "__main__":
    sys.exit(main())
