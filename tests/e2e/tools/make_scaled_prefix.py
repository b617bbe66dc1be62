"""Makes the Wine prefix of a desktop scaled to 150 % (144 DPI) once, for the scaled-desktop test:
a clone of the build's prefix (see vantorel_e2e.clone_prefix) with LogPixels set in its registry.
An existing prefix at that DPI is kept.

    make_scaled_prefix.py BASE_PREFIX SCALED_PREFIX
"""

import re
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from vantorel_e2e import (VirtualDisplay, clone_prefix, scaled, start_wine, stop_wineserver,  # noqa: E402
                          wine_environment)

SCALED_DPI = 144
LOG_PIXELS_KEYS = (r"HKCU\Control Panel\Desktop", r"HKCC\Software\Fonts")
# How the user registry file keeps the value: a DWORD in hexadecimal.
SAVED_VALUE = re.compile(r'^"LogPixels"=dword:%08x$' % SCALED_DPI, re.M)


def main(base: Path, target: Path) -> int:
    user_registry = target / "user.reg"
    if user_registry.is_file() and SAVED_VALUE.search(user_registry.read_text(encoding="utf-8", errors="replace")):
        return 0
    shutil.rmtree(target, ignore_errors=True)
    made = target.with_name(target.name + ".making")
    shutil.rmtree(made, ignore_errors=True)
    clone_prefix(base, made)
    display = VirtualDisplay()
    env = wine_environment(display.name, prefix=made)
    try:
        start_wine(env)
        for key in LOG_PIXELS_KEYS:
            subprocess.run(["wine", "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(SCALED_DPI),
                            "/f"], env=env, stdin=subprocess.DEVNULL, capture_output=True, check=True,
                           timeout=scaled(60))
    finally:
        stop_wineserver(env)  # writes the registry files
        display.stop()
    if not SAVED_VALUE.search((made / "user.reg").read_text(encoding="utf-8", errors="replace")):
        print(f"LogPixels={SCALED_DPI} did not reach {made / 'user.reg'}", file=sys.stderr)
        return 1
    made.rename(target)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()))
