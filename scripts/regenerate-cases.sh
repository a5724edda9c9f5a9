#!/usr/bin/env bash
# Rewrites the expected outputs of regression cases from the current build:
#   scripts/regenerate-cases.sh [CASE ...]     (default: every case in tests/cases)
# BUILD names the build folder (default build). The expectation of a case is only replaced
# when the run ends with the exit status its manifest gives. Every regenerated case needs a
# line in tests/cases/CHANGES.md saying why its expected outputs changed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
cmake --build "$BUILD" --target orvante orvante_case_check -- --no-print-directory -s >/dev/null
if [ $# -eq 0 ]; then
  set -- $(for manifest in tests/cases/*/manifest.txt; do basename "$(dirname "$manifest")"; done)
fi
for name in "$@"; do
  test -f "tests/cases/$name/manifest.txt" || { echo "no case tests/cases/$name" >&2; exit 2; }
  "$BUILD/orvante_case_check" --regenerate "$BUILD/orvante" "tests/cases/$name" "$BUILD/corpus/$name"
  rm -rf "$BUILD/corpus/$name"
done
git status --short tests/cases
echo "Add a line to tests/cases/CHANGES.md for every case whose expected outputs changed."
