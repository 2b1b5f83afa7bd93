#!/usr/bin/env bash
# Installs what is missing (Debian packages non-interactively, or Homebrew
# formulae on macOS) and builds the four programs in Release into build/.
# Safe to run again: it only adds what lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake g++ make git python3 pkg-config ca-certificates
  nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev libicu-dev uuid-dev
  libgtest-dev libgmock-dev
)
# libicu-dev is needed to build only: the Unicode tables are generated from it.
# macOS: Homebrew formulae (libuuid, libcurl, zlib, SQLite and a C++ compiler
# come with the system and the Xcode command line tools, and the programs use
# those; icu4c, keg-only, is needed to build only, and CMake finds it in
# Homebrew's prefix).
FORMULAE=(cmake pkgconf nlohmann-json icu4c googletest node)
# Extra packages a caller may ask for (tests: sanitizer and fuzzing tool chain).
if [ "$(uname -s)" = Darwin ]; then
  FORMULAE+=(${HALVORA_EXTRA_FORMULAE:-})
else
  PACKAGES+=(${HALVORA_EXTRA_PACKAGES:-})
fi

install_missing_formulae() {
  if ! command -v brew >/dev/null 2>&1; then
    echo "setup: Homebrew (https://brew.sh) is needed on macOS: install it, then run this again" >&2
    exit 1
  fi
  local missing=()
  for f in "$@"; do
    brew list --formula "$f" >/dev/null 2>&1 || missing+=("$f")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: brew install ${missing[*]}"
    brew install "${missing[@]}"
  fi
}

install_missing() {
  if [ "$(uname -s)" = Darwin ]; then
    install_missing_formulae "${FORMULAE[@]}"
    return 0
  fi
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "setup: not a Debian system; install the dependencies listed in README.md yourself" >&2
    return 0
  fi
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    missing+=(nodejs npm)
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

install_missing "${PACKAGES[@]}"

BUILD_DIR=${HALVORA_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release ${HALVORA_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j2
