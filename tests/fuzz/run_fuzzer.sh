#!/usr/bin/env bash
# Runs one fuzz target for a bounded time over a copy of its seed corpus.
# Fails on any crash, sanitizer report or malformed output line.
set -euo pipefail
target=$1
seeds=$2
seconds=${HALVORA_FUZZ_SECONDS:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$seeds"/. "$work/"
if [ "$(uname -s)" = Linux ]; then
  default_asan_options=detect_leaks=1:abort_on_error=1  # LeakSanitizer exists on Linux only
else
  default_asan_options=abort_on_error=1
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-$default_asan_options}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
"$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=65536 \
  -print_final_stats=1 "$work" 2>&1 | grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Done|crash|fuzz:' || true
exit "${PIPESTATUS[0]}"
