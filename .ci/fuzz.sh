#!/usr/bin/env bash
# Fuzzes each target of the sanitizer build for a bounded time, from the seed
# corpus in the repository; any finding fails.
#   .ci/fuzz.sh [seconds per target]
set -euo pipefail
seconds=${1:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for what in number_token line_reading dialogue record_line sheet_record sheet_id cover_record wkb_record line_pieces; do
  mkdir -p "$work/$what"
  cp tests/fuzz/corpus/$what/* "$work/$what/"
  log="$work/$what.log"
  if ! build/asan/fuzz_$what -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$work/" \
      -print_final_stats=1 "$work/$what" >"$log" 2>&1; then
    tail -50 "$log"
    echo "fuzz_$what: finding" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz_$what: $runs executions in $seconds s, no finding"
done
