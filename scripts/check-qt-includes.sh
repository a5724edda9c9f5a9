#!/usr/bin/env bash
# Fails when a file outside the desktop program (src/gui) and its tests (tests/gui) includes a
# Qt header: the engine, the workflow, the command-line program and the tools build without Qt.
#   scripts/check-qt-includes.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Qt[A-Za-z]*/|Q[A-Z][A-Za-z]*[>"]|qt[a-z]*\.h)'
found=$(grep -rnE --include='*.cpp' --include='*.h' --include='*.hpp' --include='*.cc' "$pattern" \
          src tests tools bench fuzz python 2>/dev/null | grep -vE '^(src/gui|tests/gui)/' || true)
if [ -n "$found" ]; then
  echo "Qt headers included outside src/gui and tests/gui:" >&2
  echo "$found" >&2
  exit 1
fi
echo "no Qt header outside src/gui and tests/gui"
