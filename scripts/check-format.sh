#!/usr/bin/env bash
# Fails when a C++ file of the repository is not formatted as the project's .clang-format
# says; lists the files and how to fix them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
unformatted=()
for file in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then unformatted+=("$file"); fi
done
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'not formatted with clang-format (.clang-format):\n' >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  printf 'fix with: clang-format -i FILE ..., or make format\n' >&2
  exit 1
fi
echo "${#files[@]} files formatted"
