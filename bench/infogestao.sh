#!/usr/bin/env bash
# Starts a Firebird server with a fresh database and runs the payroll-expenses figure benchmark against it.
# ROWS (40000) of the stored list and CALLS (16) at once; 2000 and 4 in the short form (BENCH_SHORT=1,
# bench/short.sh), in which the program makes one round instead of two.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/bench/short.sh"
BIN="$1"
STATE="$(cd "$(dirname "$BIN")" && pwd)/infogestao-firebird"
bash "$ROOT/scripts/firebird-test.sh" stop "$STATE"  # one left by a run that was cut off
rm -rf "$STATE"
eval "$(bash "$ROOT/scripts/firebird-test.sh" start "$STATE")"
trap 'bash "$ROOT/scripts/firebird-test.sh" stop "$STATE"' EXIT
"$BIN" "$STATE/run" "${ROWS:-$(sized 40000 2000)}" "${CALLS:-$(sized 16 4)}"
