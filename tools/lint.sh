#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy over every C++ source of the
# project (src/ and tests/), two at a time; any finding fails. It reads the
# compile database of the dev preset (configured here, not built).
# clang-tidy 14 parses with clang 14, which knows C++23 as c++2b and cannot
# instantiate the standard std::expected: tools/lint/ holds a stand-in for it.
set -euo pipefail
cd "$(dirname "$0")/.."
tidy=${HALVORA_CLANG_TIDY:-run-clang-tidy-14}
# Configured every time (quick when nothing changed), so a new source is in the database.
cmake --preset dev >/dev/null
# The one generated source the others include (the Unicode tables).
cmake --build build-dev --target halvora_unicode_tables >/dev/null
"$tidy" -p build-dev -j "${HALVORA_LINT_JOBS:-2}" -quiet \
  -extra-arg=-std=c++2b -extra-arg=-isystem"$PWD/tools/lint" \
  "$PWD/(src|tests)/" > build-dev/clang-tidy.log 2>&1 || {
  # Without the colours clang-tidy writes, so the findings can be picked out.
  sed 's/\x1b\[[0-9;]*m//g' build-dev/clang-tidy.log | grep -E "^/.*: (warning|error):" -A3 | head -200 || true
  echo "clang-tidy: findings above (whole log: build-dev/clang-tidy.log)"
  exit 1
}
echo "clang-tidy: clean"
