# Sourced by scripts/bench-fps.sh, scripts/bench-latency.sh, scripts/startup-time.sh and
# scripts/soak.sh: builds the program and the bench programs, prepares the Wine prefix and sets
# root, bin_dir and bench_dir. The scripts that measure on either Direct3D 11 set d3d first (wine,
# dxvk or both, from their --d3d or --dxvk option) and run their measurement through run_bench.
# The Wine prefix is the bench's own by default, so a measurement never ends the Wine processes
# of a test run that uses the build tree's prefix.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
build_dir=${VANTOREL_BUILD_DIR:-$root/build/windows}
# BENCH_DRY_RUN=1: builds nothing and makes no prefix; wine_bench.py prints the measurement the
# options chose instead of measuring (the scripts' option test).
if [[ "${BENCH_NO_BUILD:-0}" != 1 && "${BENCH_DRY_RUN:-0}" != 1 ]]; then
  if [[ -z "${VANTOREL_BUILD_DIR:-}" ]]; then
    cmake --preset windows >/dev/null
  fi
  # The machine's two cores are shared: never more than two compile jobs.
  cmake --build "$build_dir" -j 2 --target Vantorel runtime_files bench_reference wm_state_stub
fi
bin_dir=$build_dir/bin
# The virtual display's WM_STATE stub (tests/e2e/tools), which spares Wine a wait for a window
# manager at every window it hides.
export VANTOREL_E2E_TOOLS=$build_dir/e2e-tools
bench_dir=$build_dir/bin-bench
export WINEPREFIX=${WINEPREFIX:-$build_dir/wineprefix-bench}
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEDEBUG=-all
if [[ "${BENCH_DRY_RUN:-0}" != 1 ]]; then
  "$root/cmake/wine-prefix.sh" "$WINEPREFIX"
  export WINEPREFIX=$(cd "$WINEPREFIX" && pwd)
fi

# run_bench COMMAND ARGS...: bench/reference/wine_bench.py's command on each chosen Direct3D 11 in
# turn (wine before dxvk), in this one session; fails when any of them failed.
run_bench() {
  local status=0 implementation implementations
  case "${d3d:-wine}" in
    wine | dxvk) implementations=("${d3d:-wine}") ;;
    both) implementations=(wine dxvk) ;;
    *) echo "unknown Direct3D 11 '$d3d': wine, dxvk or both" >&2; return 2 ;;
  esac
  for implementation in "${implementations[@]}"; do
    python3 "$root/bench/reference/wine_bench.py" --bin-dir "$bin_dir" --bench-dir "$bench_dir" \
      --d3d "$implementation" "$@" || status=$?
  done
  return "$status"
}
