#!/usr/bin/env bash
# Starts a Firebird server with a fresh database and runs the SQL route's long-answers benchmark against it.
# ROWS (300000) of the query, CALLS (30) callers that read and HOLDERS (80) that do not, WHOLE (6) of each on the
# route as it was; 20000, 6, 6 and 3 in the short form (BENCH_SHORT=1, bench/short.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/bench/short.sh"
BIN="$1"
STATE="$(cd "$(dirname "$BIN")" && pwd)/execute-firebird"
bash "$ROOT/scripts/firebird-test.sh" stop "$STATE"  # one left by a run that was cut off
rm -rf "$STATE"
eval "$(bash "$ROOT/scripts/firebird-test.sh" start "$STATE")"
trap 'bash "$ROOT/scripts/firebird-test.sh" stop "$STATE"' EXIT
"$BIN" "$STATE/run" "${ROWS:-$(sized 300000 20000)}" "${CALLS:-$(sized 30 6)}" "${HOLDERS:-$(sized 80 6)}" "${WHOLE:-$(sized 6 3)}"
