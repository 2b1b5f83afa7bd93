#!/usr/bin/env bash
# Sets everything up, builds, and runs a short real MCP session with each
# server on a throwaway data directory (Meta and broker against local stand-ins).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
python3 tools/demo/run.py build/bin
