#!/usr/bin/env bash
# Runs every libFuzzer target of BUILD_DIR/fuzz for SECONDS seconds each (default 30) on its
# seeds: the example files, the test fixtures, the regression cases and the inputs kept in
# fuzz/regressions/TARGET/ (every crash found is kept there and replayed by the tests).
# New inputs go to a scratch corpus that is removed afterwards; a crash stops the script
# with the fuzzer's report and leaves the crashing input in the scratch folder's artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: fuzz/run-fuzzers.sh BUILD_DIR [SECONDS]}
seconds=${2:-30}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvante-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

seeds() {  # the seed files of one target
  case $1 in
    catchment) ls examples/catchment.txt examples/*/catchment.txt tests/fixtures/catchment-*.txt \
                  tests/cases/*/catchment.txt ;;
    rainfall) ls examples/rainfall.txt examples/*/rainfall.txt tests/fixtures/rainfall-*.txt tests/cases/*/rainfall.txt ;;
    gnuplot_text) ls fuzz/regressions/gnuplot/* ;;
    python) ls fuzz/regressions/python/* ;;
    *) ls tests/fixtures/spreadsheets/*."$1" tests/fixtures/hostile/*."$1" 2>/dev/null || true ;;
  esac
  ls fuzz/regressions/"$1"/* 2>/dev/null || true
}

# The .xls target reads workbooks with FreeXL in the converter's child process; its own
# allocations keep the child's memory bound (no block beyond 192 MB), and the buffers FreeXL
# leaks after a failed open are not findings (fuzz/freexl-leaks.supp).
sanitizer_options() {
  case $1 in
    xls) echo "ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=192" \
              "LSAN_OPTIONS=suppressions=fuzz/freexl-leaks.supp" ;;
    *) echo "ASAN_OPTIONS=" ;;
  esac
}

for target in catchment rainfall xls xlsx ods csv gnuplot_text python; do
  corpus=$scratch/$target
  mkdir -p "$corpus" "$scratch/artifacts"
  seeds "$target" | while read -r seed; do cp "$seed" "$corpus/${seed//\//_}"; done
  if [ "$target" = csv ]; then  # the text fixtures as comma-separated files
    for seed in $(seeds catchment) $(seeds rainfall); do cp "$seed" "$corpus/${seed//\//_}.csv"; done
  fi
  echo "fuzz_$target: $(ls "$corpus" | wc -l) seeds, $seconds s"
  env $(sanitizer_options "$target") \
  "$build/fuzz/fuzz_$target" "$corpus" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$scratch/artifacts/$target-" -print_final_stats=1 \
    2>"$scratch/$target.log" || { tail -60 "$scratch/$target.log"; exit 1; }
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$scratch/$target.log" | tail -2 | tr "\n" " "
  echo
done
