#!/usr/bin/env bash
# Starts a Firebird server with a fresh database and runs the servants send benchmark against it.
# The short form (BENCH_SHORT=1) sends 1,000 servants instead of 50,000 (the program reads it).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="$1"
# The server and its database live in the build folder, beside the binary.
STATE="$(cd "$(dirname "$BIN")" && pwd)/servidor-firebird"
bash "$ROOT/scripts/firebird-test.sh" stop "$STATE"  # one left by a run that was cut off
rm -rf "$STATE"
eval "$(bash "$ROOT/scripts/firebird-test.sh" start "$STATE")"
trap 'bash "$ROOT/scripts/firebird-test.sh" stop "$STATE"' EXIT
"$BIN" "$STATE/run"
