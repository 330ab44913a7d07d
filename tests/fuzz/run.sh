#!/usr/bin/env bash
# Runs each parser's fuzz target for a bounded time: usage run.sh FUZZ_BUILD_DIR SECONDS_PER_TARGET.
# Each run starts from the checked-in corpus (tests/fuzz/corpus/<target>, only read) and grows a copy in the
# build folder; any crash, hang (10 s on one input), leak or sanitizer report fails the run and leaves the
# input that caused it beside the copy (crash-*, timeout-*, leak-*).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bin="$(cd "$1" && pwd)"
seconds="${2:-6}"
status=0
for exe in "$bin"/fuzz_*; do
  [ -x "$exe" ] || continue
  name="${exe##*/fuzz_}"
  work="$bin/run/$name"
  mkdir -p "$work/corpus"
  if ! (cd "$work" && "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        corpus "$here/corpus/$name" > log.txt 2>&1); then
    echo "fuzz target $name failed; see $work/log.txt:"
    grep -E "ERROR|runtime error|SUMMARY|Test unit written" "$work/log.txt" | head -20 || true
    status=1
  else
    echo "fuzz target $name: $(grep -E '^stat::number_of_executed_units' "$work/log.txt" | awk '{print $2}') runs, no fault"
  fi
done
exit $status
