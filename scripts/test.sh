#!/usr/bin/env bash
# Builds everything and runs every test: native unit tests, Windows tests under Wine, end-to-end
# tests, the Windows tests again on the Clang build, and clang-tidy. Prints how long each step took.
#
# The compile steps run one after another, each with as many compilers as cores: more compilers
# than cores, whether from Ninja's default (two more) or from two builds at once, cost more
# processor time here than they save in waiting. The steps that mostly wait or keep one core busy
# (the configure steps' compiler checks, the Wine prefix's clone or first boot) run beside one
# that needs the other core, and clang-tidy beside the Windows tests (at idle priority) and the
# Clang build; their output goes to build/logs/ and is printed when they are done.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
logs=build/logs
mkdir -p "$logs"

steps=()
step() {
  local start=$SECONDS
  "$@"
  steps+=("$(printf '%5d s  %s' $((SECONDS - start)) "$*")")
}

# beside NAME COMMAND...: starts the command in the background, its output in build/logs/NAME.log.
# done_beside NAME: waits for it, prints its output, and fails if it failed.
declare -A beside_pid
# A failing step ends the script; whatever still runs beside it ends with it.
end_beside() {
  local pid
  for pid in "${beside_pid[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}
trap end_beside EXIT
beside() {
  local name=$1
  shift
  set -m  # its own process group, so that it can be ended with everything it started
  (
    begin=$SECONDS
    "$@" </dev/null >"$logs/$name.log" 2>&1
    echo $((SECONDS - begin)) >"$logs/$name.seconds"
  ) &
  beside_pid[$name]=$!
  set +m
}
# stop_beside NAME: ends it, with everything it started, and forgets it.
stop_beside() {
  local name=$1
  kill -- "-${beside_pid[$name]}" 2>/dev/null || true
  wait "${beside_pid[$name]}" 2>/dev/null || true
  unset "beside_pid[$name]"
}
done_beside() {
  local name=$1 status=0
  wait "${beside_pid[$name]}" || status=$?
  unset "beside_pid[$name]"
  cat "$logs/$name.log"
  if ((status != 0)); then
    echo "scripts/test.sh: $name failed (exit code $status; output above, also in $logs/$name.log)" >&2
    exit "$status"
  fi
  steps+=("$(printf '%5d s  %s (beside the steps above)' "$(cat "$logs/$name.seconds")" "$name")")
}

step scripts/install-deps.sh
step cmake --preset native
beside configure-windows cmake --preset windows
beside configure-windows-clang cmake --preset windows-clang
step cmake --build --preset native -j "$jobs"
step ctest --preset native
done_beside configure-windows
done_beside configure-windows-clang

# The Windows tests start from the build's Wine prefix, a clone of the machine's own: made while
# the build compiles, and the machine's booted first on a machine that has none yet.
beside wine-prefix cmake/wine-prefix.sh build/windows/wineprefix
step cmake --build --preset windows -j "$jobs"
done_beside wine-prefix

# clang-tidy (docs/static-analysis.md) reads the native and Clang compile commands, which the
# configure steps wrote. During the Windows tests it runs at idle priority: they leave a fifth of
# the processor idle while Wine starts programs and the tests wait on them, and clang-tidy takes
# only that; at the same priority it would slow the programs under test, which then draw more
# frames while the tests wait. Idle priority gets nothing while other work keeps both cores busy,
# so once the tests are done it is stopped, and goes on at normal priority from the sources it has
# not yet found clean.
tidy_done=$logs/tidy-clean
rm -rf "$tidy_done"
beside clang-tidy-idle env TIDY_DONE_DIR="$tidy_done" chrt --idle 0 nice -n 19 scripts/tidy.sh
step ctest --preset windows
stop_beside clang-tidy-idle
beside clang-tidy env TIDY_DONE_DIR="$tidy_done" scripts/tidy.sh

# The second compiler: Clang builds everything again and the Windows tests run on its build.
step cmake --build --preset windows-clang -j "$jobs"
step ctest --preset windows-clang
done_beside clang-tidy

printf '%s\n' "${steps[@]}"
echo "scripts/test.sh: every test passed in $((SECONDS / 60)) min $((SECONDS % 60)) s"
