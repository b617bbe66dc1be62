#!/usr/bin/env bash
# Checks the layout of every C++ source (scripts/format.sh --check), then builds everything and
# runs every test: native unit tests, Windows tests under Wine, end-to-end tests, the Windows
# tests again on the Clang build, and clang-tidy. Prints how long each step took.
#
# The compile steps run one after another, each with as many compilers as cores: more compilers
# than cores, whether from Ninja's default (two more) or from two builds at once, cost more
# processor time here than they save in waiting. The steps that mostly wait or keep one core busy
# (the configure steps' compiler checks, the Wine prefix's clone or first boot, the Clang build's
# Windows tests, which run one binary at a time) run beside one that needs the other core, and
# clang-tidy beside the Clang build; their output goes to build/logs/ and is printed when they are
# done.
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
trap 'end_beside; remove_small_disks' EXIT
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

# show_skips BUILD_DIR: CTest names an entry it reports as skipped ("***Skipped", and in its list of
# tests that did not run) but keeps the entry's output, and with it the reason, to itself: print
# the output of every entry the last run there reported as skipped, and keep its name for the
# last line.
skipped=()
show_skips() {
  local log=$1/Testing/Temporary/LastTest.log name
  [[ -f $log ]] || return 0
  awk -v names="$logs/skipped.names" '
    /^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, "Test: ") + 6); text = ""; inside = 0; next }
    /^Output:$/ { inside = 1; getline; next }
    /^<end of output>$/ { inside = 0; next }
    inside { text = text "    " $0 "\n"; next }
    /^Skip regular expression found in output/ {
      printf "Skipped: %s, with this output:\n%s", name, text
      print name > names
    }
  ' "$log"
  if [[ -f $logs/skipped.names ]]; then
    while IFS= read -r name; do skipped+=("$name (${1#build/})"); done <"$logs/skipped.names"
    rm -f "$logs/skipped.names"
  fi
}

# provide_small_disks: the full-disk tests of the frame log (tests/e2e/test_frame_log.py) need a
# file system of 16 KB, and mounting one needs a right the tests themselves may lack: mounted here
# when this script may (run as root, or with sudo that asks no password), one per full-disk test,
# and handed to them as VANTOREL_SMALL_DISKS. Without them those tests mount their own or skip,
# and a skip is printed below with its reason.
small_disks=$PWD/build/small-disks
provide_small_disks() {
  local as_root=() disk
  local without="so the full-disk tests of the frame log mount their own where they may and skip otherwise (a skip is named at the end)"
  if ((EUID != 0)); then
    if ! sudo -n true 2>/dev/null; then
      echo "scripts/test.sh: no small disks: not root, and sudo asks for a password; $without"
      return 0
    fi
    as_root=(sudo -n)
  fi
  mkdir -p "$small_disks"
  rm -rf "$small_disks"/*.claimed
  for disk in "$small_disks"/16k-{1,2}; do
    mkdir -p "$disk"
    if mountpoint -q "$disk"; then "${as_root[@]}" umount "$disk"; fi
    if ! "${as_root[@]}" mount -t tmpfs -o size=16k,mode=1777 tmpfs "$disk"; then
      echo "scripts/test.sh: no small disks: mounting a tmpfs on $disk failed; $without"
      return 0
    fi
  done
  export VANTOREL_SMALL_DISKS=$small_disks
}
remove_small_disks() {
  local disk
  for disk in "$small_disks"/16k-*; do
    if mountpoint -q "$disk" 2>/dev/null; then
      if ((EUID == 0)); then umount "$disk"; else sudo -n umount "$disk"; fi || true
    fi
  done
}

step scripts/install-deps.sh
# Every C++ source laid out as .clang-format says (scripts/format.sh formats them).
step scripts/format.sh --check
step cmake --preset native
beside configure-windows cmake --preset windows
beside configure-windows-clang cmake --preset windows-clang
step cmake --build --preset native -j "$jobs"
step ctest --preset native
show_skips build/native
done_beside configure-windows
done_beside configure-windows-clang

# The Windows tests start from the build's Wine prefix, a clone of the machine's own: made while
# the build compiles, and the machine's booted first on a machine that has none yet.
beside wine-prefix cmake/wine-prefix.sh build/windows/wineprefix
step cmake --build --preset windows -j "$jobs"
done_beside wine-prefix

# clang-tidy (docs/static-analysis.md) reads the native and Clang compile commands, which the
# configure steps wrote.
beside clang-tidy scripts/tidy.sh

# The second compiler: Clang builds everything again.
step cmake --build --preset windows-clang -j "$jobs"
done_beside clang-tidy

# The Windows tests, one more at a time than there are cores: every end-to-end test spends part
# of its time waiting on the program's clock and on Wine, and one more test fills those waits.
# Beside them only the Clang build's Windows tests, in that build's own prefix and on displays of
# their own: they run one binary at a time, in about 50 s, where on their own after these they
# left the second core idle. Nothing else runs beside them: the programs under test draw as fast
# as they can, so any other work there (clang-tidy even at idle priority) slows them, and the
# tests wait on their frames.
provide_small_disks
beside windows-clang-tests ctest --preset windows-clang
step ctest --preset windows -j $((jobs + 1))
show_skips build/windows
done_beside windows-clang-tests
show_skips build/windows-clang

printf '%s\n' "${steps[@]}"
took="$((SECONDS / 60)) min $((SECONDS % 60)) s"
if ((${#skipped[@]} == 0)); then
  echo "scripts/test.sh: every test passed in $took"
else
  echo "scripts/test.sh: passed, ${#skipped[@]} skipped (their output above) in $took:"
  printf '  skipped: %s\n' "${skipped[@]}"
fi
