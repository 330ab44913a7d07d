#!/usr/bin/env bash
# Starts a Firebird server with a fresh database and runs the slow-eZavodo benchmark against it.
# The short form (BENCH_SHORT=1) makes 20 lists and 5 logins instead of 200 and 50 (the program reads it).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="$1"
STATE="$(cd "$(dirname "$BIN")" && pwd)/slow-peer-firebird"
bash "$ROOT/scripts/firebird-test.sh" stop "$STATE"  # one left by a run that was cut off
rm -rf "$STATE"
eval "$(bash "$ROOT/scripts/firebird-test.sh" start "$STATE")"
trap 'bash "$ROOT/scripts/firebird-test.sh" stop "$STATE"' EXIT
"$BIN" "$STATE/run"
