#!/usr/bin/env bash
# Starts a Firebird server with a fresh database and runs the entity benchmark against it.
# ITERATIONS (300): requests of the 50-row page; 20 in the short form (BENCH_SHORT=1, bench/short.sh), which
# the program reads too for its other sizes.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/bench/short.sh"
BIN="$1"
# The server and its database live in the build folder, beside the binary.
STATE="$(cd "$(dirname "$BIN")" && pwd)/entity-firebird"
bash "$ROOT/scripts/firebird-test.sh" stop "$STATE"  # one left by a run that was cut off
rm -rf "$STATE"
eval "$(bash "$ROOT/scripts/firebird-test.sh" start "$STATE")"
trap 'bash "$ROOT/scripts/firebird-test.sh" stop "$STATE"' EXIT
"$BIN" "$STATE/run" "${ITERATIONS:-$(sized 300 20)}"
