#!/usr/bin/env bash
# Builds in Release, runs every benchmark and writes bench/RESULTS.md and
# bench/search_latency.png. Pass --quick for a shorter run (no 100 000 size).
set -euo pipefail
cd "$(dirname "$0")/.."
HALVORA_EXTRA_PACKAGES="gnuplot-nox" bash tools/setup.sh
(cd bench/peer && npm ci --no-audit --no-fund --loglevel=error)
python3 bench/bench.py build/bin "$@"
python3 bench/log_cost.py build/bin "$@" >> bench/RESULTS.md
python3 bench/wal_size.py build/bin "$@" >> bench/RESULTS.md
