#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the Release build, the same
# suite again under address and undefined-behaviour sanitizers, on Linux once
# more built with clang and LLVM's libc++ (the C++ library of macOS), the
# check with the official MCP client SDK, and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

if [ "$(uname -s)" = Linux ]; then
  linux=1
  # LeakSanitizer exists on Linux only.
  asan_options=detect_leaks=1:abort_on_error=1
  # Debian's clang 16 with its libFuzzer and libc++; on macOS the system clang is already libc++.
  fuzz_compiler=clang++-16
  HALVORA_EXTRA_PACKAGES="clang-16 libclang-rt-16-dev libc++-16-dev libc++abi-16-dev googletest clang-format-14 clang-tidy-14" \
    HALVORA_CMAKE_ARGS="-DHALVORA_WERROR=ON" bash tools/setup.sh
else
  linux=0
  asan_options=abort_on_error=1
  # Apple's clang has no libFuzzer; Homebrew's llvm has.
  HALVORA_EXTRA_FORMULAE="llvm" HALVORA_CMAKE_ARGS="-DHALVORA_WERROR=ON" bash tools/setup.sh
  fuzz_compiler="$(brew --prefix llvm)/bin/clang++"
fi

echo "== Layout: every C++ file as .clang-format writes it =="
# One version of clang-format decides (others break lines differently). On
# Linux it must be there; on macOS, where Debian's version is not at hand,
# the Linux run checks.
if command -v clang-format-14 >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror
elif [ "$linux" = 1 ]; then
  echo "clang-format-14 not found: the layout check cannot run" >&2
  exit 1
else
  echo "clang-format-14 not found: layout not checked here (the Linux run checks it)"
fi

if [ "$linux" = 1 ]; then
  echo "== Lint: clang-tidy with the checks of .clang-tidy =="
  bash tools/lint.sh
fi

echo "== MCP client SDK (npm) =="
(cd tests/client && npm ci --no-audit --no-fund --loglevel=error)

echo "== Release build: tests =="
ctest --test-dir build -j2 --output-on-failure

if [ "$linux" = 1 ]; then
  echo "== clang 16 + libc++ build: tests =="
  # Every file compiled on its own (no batches, no precompiled header): a
  # missing #include shows here as it would with macOS's C++ library.
  HALVORA_BUILD_DIR=build-libcxx HALVORA_CMAKE_ARGS="-DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DHALVORA_UNITY_BUILD=OFF -DHALVORA_PRECOMPILED_HEADERS=OFF -DHALVORA_WERROR=ON" \
    bash tools/setup.sh
  ctest --test-dir build-libcxx -j2 --output-on-failure
fi

echo "== Sanitizer build: tests =="
HALVORA_BUILD_DIR=build-asan HALVORA_CMAKE_ARGS="-DHALVORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVORA_WERROR=ON" \
  bash tools/setup.sh
ASAN_OPTIONS=$asan_options UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan -j2 --output-on-failure -LE no_sanitizer

echo "== Fuzzing: each server's loop and the peers' answers, ${HALVORA_FUZZ_SECONDS:-60} s each, limits per input =="
cmake -S . -B build-fuzz -DHALVORA_FUZZ=ON -DCMAKE_CXX_COMPILER="$fuzz_compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j2
ASAN_OPTIONS=$asan_options ctest --test-dir build-fuzz --output-on-failure

echo "== all tests passed in $(( (SECONDS - started) / 60 )) min $(( (SECONDS - started) % 60 )) s =="
