#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the Release build, the same
# suite again under address and undefined-behaviour sanitizers, and the check
# with the official MCP client SDK.
set -euo pipefail
cd "$(dirname "$0")/.."

HALVORA_EXTRA_PACKAGES="clang-16 libclang-rt-16-dev" bash tools/setup.sh

echo "== MCP client SDK (npm) =="
(cd tests/client && npm ci --no-audit --no-fund --loglevel=error)

echo "== Release build: tests =="
ctest --test-dir build -j2 --output-on-failure

echo "== Sanitizer build: tests =="
HALVORA_BUILD_DIR=build-asan HALVORA_CMAKE_ARGS="-DHALVORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo" \
  bash tools/setup.sh
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan -j2 --output-on-failure -LE no_sanitizer

echo "== Fuzzing: each server's loop and dispatch, ${HALVORA_FUZZ_SECONDS:-60} s each =="
cmake -S . -B build-fuzz -DHALVORA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j2
ctest --test-dir build-fuzz --output-on-failure

echo "== all tests passed =="
