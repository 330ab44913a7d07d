#!/usr/bin/env bash
# Starts a Firebird server with a fresh database and runs the entity benchmark against it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="$1"
STATE="$(mktemp -d)"
eval "$(bash "$ROOT/scripts/firebird-test.sh" start "$STATE")"
trap 'bash "$ROOT/scripts/firebird-test.sh" stop "$STATE"' EXIT
"$BIN" "$STATE/run" "${ITERATIONS:-300}"
