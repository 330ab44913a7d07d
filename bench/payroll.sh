#!/usr/bin/env bash
# Starts a Firebird server with a fresh database and runs the payroll send benchmark against it.
# SERVANTS (20000) of the month; 500 in the short form (BENCH_SHORT=1, bench/short.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/bench/short.sh"
BIN="$1"
STATE="$(cd "$(dirname "$BIN")" && pwd)/payroll-firebird"
bash "$ROOT/scripts/firebird-test.sh" stop "$STATE"  # one left by a run that was cut off
rm -rf "$STATE"
eval "$(bash "$ROOT/scripts/firebird-test.sh" start "$STATE")"
trap 'bash "$ROOT/scripts/firebird-test.sh" stop "$STATE"' EXIT
"$BIN" "$STATE/run" "${SERVANTS:-$(sized 20000 500)}"
