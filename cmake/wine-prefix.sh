#!/usr/bin/env bash
# Makes a Wine prefix once; tests and scripts that run Windows programs depend on it.
#   wine-prefix.sh PREFIX [SEED]
# PREFIX is made as a clone of SEED (Wine's 700 MB of built-in libraries linked, the rest copied, as
# the end-to-end tests clone theirs): under a second instead of a Wine boot of ten or more. SEED
# defaults to this machine's own prefix for the installed Wine, under ~/.cache/vantorel/, which
# is booted the first time it is needed: the one-time set-up that every build tree then shares.
# An existing PREFIX is kept.
set -euo pipefail
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEDEBUG=-all
target=$1
if [[ -f "$target/system.reg" ]]; then
  exit 0
fi

# A prefix belongs to the Wine that made it (a newer Wine would update it, and every clone of it,
# at each start): the machine's prefix is kept per Wine version.
version=$(wine --version)
version=${version//[^A-Za-z0-9._-]/_}
seed=${2:-${XDG_CACHE_HOME:-$HOME/.cache}/vantorel/$version/wineprefix}

if [[ ! -f "$seed/system.reg" ]]; then
  # Booted beside its final place and renamed into it, so that a boot cut short leaves nothing a
  # later run would take for a prefix, and two runs booting at once both end with one whole prefix.
  mkdir -p "$(dirname "$seed")"
  making=$(mktemp -d "$seed.making.XXXXXX")
  trap 'rm -rf "$making"' EXIT
  # Without address randomization, as every Wine start here (cmake/wine-run.sh says why).
  WINEPREFIX=$making/prefix setarch -R wineboot -i >/dev/null 2>&1
  WINEPREFIX=$making/prefix wineserver -w
  test -f "$making/prefix/system.reg"
  mv -T "$making/prefix" "$seed" 2>/dev/null || test -f "$seed/system.reg"
fi

WINEPREFIX=$(cd "$seed" && pwd) wineserver -w  # its registry files are whole once its server is gone
rm -rf "$target"
mkdir -p "$(dirname "$target")"
PYTHONPATH="$(dirname "$0")/../tests/e2e" python3 -c \
  'import sys; from pathlib import Path; from vantorel_e2e import clone_prefix; clone_prefix(Path(sys.argv[1]), Path(sys.argv[2]))' \
  "$seed" "$target"
test -f "$target/system.reg"
