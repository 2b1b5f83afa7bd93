#!/usr/bin/env bash
# Runs one fuzz target for a bounded time over a copy of its seed corpus:
#   run_fuzzer.sh TARGET SEEDS [libFuzzer flags, which override the limits below]
# Fails on any crash, sanitizer report or malformed output line, and on any
# one input that runs longer or takes more memory than the limits: a bound
# that a chosen input walks around shows as a slow or a large unit.
set -euo pipefail
target=$1
seeds=$2
shift 2
seconds=${HALVORA_FUZZ_SECONDS:-60}
replays=8
# Per input, at the longest input (-max_len). In this instrumented build an
# ordinary seed takes well under a second of CPU and under 200 MiB for the
# whole process; an input that walks around a bound (a query the index runs
# as thousands of words, a self-repeating secret, Page tokens piling up over
# the process's life) takes several times the time or memory limit.
limits=(-timeout=5 -rss_limit_mb=512 -malloc_limit_mb=256 -max_len=65536)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$seeds"/. "$work/"
if [ "$(uname -s)" = Linux ]; then
  default_asan_options=detect_leaks=1:abort_on_error=1  # LeakSanitizer exists on Linux only
else
  default_asan_options=abort_on_error=1
fi
# Freed memory held back to catch a use after free counts towards the memory
# limit; a smaller hold keeps that limit about the input.
export ASAN_OPTIONS=${ASAN_OPTIONS:-$default_asan_options}:quarantine_size_mb=64
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
shown='stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY|Done|crash|fuzz:|Test unit written'
started=$SECONDS
# The target's status decides (a pipeline's own status would be grep's or, once
# "|| true" ran, true's).
status=0
# First every seed, each run $replays times in one process: what piles up from
# one call to the next (held secrets, caches) must stay within the limits too.
"$target" -runs="$replays" "${limits[@]}" "$@" "$work"/* 2>&1 | { grep -E "$shown" || true; } ||
  status=${PIPESTATUS[0]}
[ "$status" = 0 ] || exit "$status"
# Then fuzzing, for what is left of the target's time.
left=$((seconds - (SECONDS - started)))
"$target" -max_total_time=$((left > 10 ? left : 10)) "${limits[@]}" "$@" -print_final_stats=1 "$work" 2>&1 |
  { grep -E "$shown" || true; } || status=${PIPESTATUS[0]}
exit "$status"
