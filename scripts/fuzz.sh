#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (the native preset's Clang build, AddressSanitizer and UBSan
# on; fuzz/CMakeLists.txt) and runs each for a bounded time from its committed seed corpus. The
# test command only replays the seeds (ctest --preset native -L fuzz); this script fuzzes.
#
#   scripts/fuzz.sh [target ...]        default: every fuzz/*_fuzzer.cpp
#   FUZZ_SECONDS=300 scripts/fuzz.sh    seconds per target (default 60)
#   FUZZ_BUILD_ONLY=1 scripts/fuzz.sh   build, do not run
#
# A fuzz/<target>.dict next to a target is passed as its libFuzzer dictionary.
# New interesting inputs go to build/fuzz/corpus/<target>/ (the committed seeds in
# fuzz/corpus/<target>/ are only read); a crashing input is written to
# build/fuzz/artifacts/<target>/ and the script ends with status 1. Reproduce one with
# build/native/fuzz/<target> FILE; keep it as a seed in fuzz/corpus/<target>/ once it is fixed,
# so that the test command replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
out=build/fuzz
bin=build/native/fuzz

# clang with libFuzzer from Debian, installed only when missing.
scripts/install-deps.sh clang libclang-rt-14-dev

targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in fuzz/*_fuzzer.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

mkdir -p "$out"
for t in "${targets[@]}"; do
  [[ -f fuzz/$t.cpp ]] || { echo "no such target: $t (fuzz/$t.cpp)" >&2; exit 2; }
done
[[ -f build/native/CMakeCache.txt ]] || cmake --preset native >/dev/null
echo "== building ${targets[*]}"
cmake --build --preset native --target "${targets[@]}"
[[ ${FUZZ_BUILD_ONLY:-0} == 1 ]] && exit 0

failed=()
for t in "${targets[@]}"; do
  corpus=$out/corpus/$t
  artifacts=$out/artifacts/$t
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [[ -d fuzz/corpus/$t ]] && seeds=("fuzz/corpus/$t")
  extra=()
  [[ -f fuzz/$t.dict ]] && extra=("-dict=fuzz/$t.dict")
  echo "== running $t for ${seconds} s"
  if ! "$bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "${extra[@]}" "$corpus" "${seeds[@]}" 2>"$out/$t.log"; then
    failed+=("$t")
    tail -n 40 "$out/$t.log" >&2
  else
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::new_units_added)' "$out/$t.log" || true
    grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*' "$out/$t.log" | tail -n 1 || true
  fi
done

if ((${#failed[@]})); then
  echo "crashes in: ${failed[*]} (inputs in $out/artifacts/, logs in $out/*.log)" >&2
  exit 1
fi
echo "no crashes"
