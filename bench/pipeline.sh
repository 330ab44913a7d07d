#!/usr/bin/env bash
# Loads the trivial route through the full chain and on the bare server with wrk (64 connections, each
# closed after its answer) and prints requests per second, p99 latency and the ratio.
set -euo pipefail
BIN="$1"
DURATION="${DURATION:-10s}"
THREADS="${WRK_THREADS:-2}"
OUT=$(mktemp)
"$BIN" "$(mktemp -d)" > "$OUT" &
PID=$!
trap 'kill $PID 2>/dev/null || true; rm -f "$OUT"' EXIT
while ! grep -q '^bare ' "$OUT"; do sleep 0.1; done
CHAIN=$(awk '/^chain /{print $2}' "$OUT")
BARE=$(awk '/^bare /{print $2}' "$OUT")

run() {  # url -> "rps p99"
  wrk -t"$THREADS" -c64 -d"$DURATION" --latency -H "Connection: close" "$1" > "$OUT.wrk"
  local rps p99
  rps=$(awk '/Requests\/sec/{print $2}' "$OUT.wrk")
  p99=$(awk '$1=="99%"{print $2}' "$OUT.wrk")
  echo "$rps $p99"
}
# Warm both, then measure each in turn.
wrk -t1 -c8 -d2s -H "Connection: close" "http://127.0.0.1:$BARE/bench" > /dev/null
wrk -t1 -c8 -d2s -H "Connection: close" "http://127.0.0.1:$CHAIN/bench" > /dev/null
read -r BARE_RPS BARE_P99 <<< "$(run "http://127.0.0.1:$BARE/bench")"
read -r CHAIN_RPS CHAIN_P99 <<< "$(run "http://127.0.0.1:$CHAIN/bench")"
RATIO=$(awk -v c="$CHAIN_RPS" -v b="$BARE_RPS" 'BEGIN{printf "%.1f", 100*c/b}')
echo "bare server : $BARE_RPS req/s, p99 $BARE_P99"
echo "full chain  : $CHAIN_RPS req/s, p99 $CHAIN_P99"
echo "chain/bare  : $RATIO %"
