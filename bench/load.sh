#!/usr/bin/env bash
# Load figures of the server program as a process of its own, in one run: starts a Firebird server with a
# fresh database and the server program beside it, runs the load client (bench/load_client.cpp) against
# them, then stops both by their pids. Fails when the server does not start, an answer is wrong or a goal of
# the status route is missed. A stand-in `systemctl` first on the server's PATH notes each call in a file (the
# client counts the server's calls of it) and answers `show` as systemd does for an active unit.
# With 4 cores or more, the server runs on the first half of the cores and the load client on the other.
#   bench/load.sh LOAD_CLIENT_BINARY SERVER_BINARY
# LOAD_CONNECTIONS (1000), LOAD_LIST_REQUESTS (100000) and LOAD_BATCHES (500,500,500,20000,20000: the items
# of each batch, in turn) size the loads; LOAD_USE_POOL=0 runs the server without its connection pool;
# LOAD_STATE_PERIOD (1) is the server's ServiceStateCacheSeconds, LOAD_STATUS_ROUNDS (5) the status route's
# rounds and LOAD_STATUS_ONLY=1 runs that load alone; LOAD_POST_MB (10) sizes the body of each of the 4
# simultaneous checkVersion posts, and LOAD_PEAKS_ONLY=1 runs the batches and those posts alone. LOAD_SPOOL_ONLY=1
# runs the audit spool's loads alone: LOAD_SPOOL_POSTS (2000) audited posts of LOAD_SPOOL_POST_KB (1024) with the
# gateway away, on a server without a bound and on one with AuditSpoolMB=LOAD_SPOOL_MB (1024). The server
# reports to an audit gateway that the client runs (AUDIT_PORT). The short form (BENCH_SHORT=1, read by the
# client) makes them 100, 2000, 500,2000, 1 MB and 2 rounds, and 200 posts of 64 kB against a bound of 1 MB after them.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CLIENT="$1"
SERVER="$2"
# Everything lives in the build folder, beside the client.
WORK="$(cd "$(dirname "$CLIENT")" && pwd)/load-run"
STATE="$WORK/firebird"
bash "$ROOT/scripts/firebird-test.sh" stop "$STATE" 2> /dev/null || true  # one left by a run that was cut off
rm -rf "$WORK"; mkdir -p "$WORK"
PID=""
cleanup() {
  if [ -n "$PID" ]; then kill "$PID" 2> /dev/null || true; wait "$PID" 2> /dev/null || true; fi
  bash "$ROOT/scripts/firebird-test.sh" stop "$STATE" || true
}
trap cleanup EXIT
eval "$(bash "$ROOT/scripts/firebird-test.sh" start "$STATE")"

SERVER_PIN=()
CLIENT_PIN=()
CORES=$(nproc)
if [ "$CORES" -ge 4 ] && command -v taskset > /dev/null; then
  SERVER_PIN=(taskset -c "0-$((CORES / 2 - 1))")
  CLIENT_PIN=(taskset -c "$((CORES / 2))-$((CORES - 1))")
fi

# The stand-in for systemd's client.
CALLS="$WORK/systemctl.calls"
mkdir -p "$WORK/bin"
: > "$CALLS"
cat > "$WORK/bin/systemctl" <<EOF
#!/bin/bash
echo "\$EPOCHREALTIME \$*" >> "$CALLS"
[ "\$1" = show ] && printf 'LoadState=loaded\nActiveState=active\n'
exit 0
EOF
chmod +x "$WORK/bin/systemctl"
PERIOD="${LOAD_STATE_PERIOD:-1}"

KEY="load-access-key"
CFG="$WORK/server"
# Starts the server program with the lines given added to its settings (each "KEY=VALUE"), on a fresh port and
# audit gateway port (PORT, AUDIT_PORT) and a fresh config folder; exits when it does not start.
start_server() {
  PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  AUDIT_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  rm -rf "$CFG"
  mkdir -p "$CFG/log" "$CFG/product/Orvane/ServidorApl"
  : > "$CFG/log/NIMBREL.BKP"
  printf 'ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n3=%s/%s:%s|3\r\n' "$NIMBREL_TEST_FB_HOST" "$NIMBREL_TEST_FB_PORT" \
    "$NIMBREL_TEST_FB_DATABASE" > "$CFG/product/Orvane/ServidorApl/XVSCliente.ini"
  # The log service and the hub point at a closed port: the server logs that they are down and goes on.
  # Every load comes from the loopback address, as from one proxy: no bound of connections per address.
  printf '[NIMBREL_PYX]\r\nAutoStartGuardian=0\r\nusePool=%s\r\nShowLogs=0\r\nHttpConnectionsPerAddress=0\r\nServiceStateCacheSeconds=%s\r\nport=%s\r\nLogServicePort=9\r\nHubPort=9\r\nTokenAccessKey=%s\r\nTokenRefreshKey=%s-refresh\r\nAuditGatewayUrl=http://127.0.0.1:%s/api/v2/logs/audit\r\n' \
    "${LOAD_USE_POOL:-1}" "$PERIOD" "$PORT" "$KEY" "$KEY" "$AUDIT_PORT" > "$CFG/Vidazori.ini"
  local line
  for line in "$@"; do printf '%s\r\n' "$line" >> "$CFG/Vidazori.ini"; done
  PATH="$WORK/bin:$PATH" NIMBREL_DB_ADMIN_PASSWORD="$NIMBREL_TEST_FB_PASSWORD" DISPLAY= WAYLAND_DISPLAY= \
    "${SERVER_PIN[@]}" "$SERVER" --config-dir "$CFG" --product-dir "$CFG/product" --console > "$WORK/server.out" 2>&1 &
  PID=$!
  for _ in $(seq 1 600); do
    grep -q "Server rodando na porta $PORT" "$WORK/server.out" && break
    kill -0 "$PID" 2> /dev/null || { echo "the server stopped at start:" >&2; cat "$WORK/server.out" >&2; exit 1; }
    sleep 0.1
  done
  grep -q "Server rodando na porta $PORT" "$WORK/server.out" || { echo "the server did not start within 60 s" >&2; exit 1; }
}
stop_server() {
  kill "$PID"
  wait "$PID" && echo "the server stopped cleanly (exit 0)" || echo "the server exited with $?"
  PID=""
}
run_client() {
  "${CLIENT_PIN[@]}" "$CLIENT" "$PORT" "$PID" "$KEY" "$CALLS" "$PERIOD" "$AUDIT_PORT"
}
# The audit spool with the gateway away, on a server without a bound (the most AuditSpoolMB takes, as the
# server was before it had one) and then with one (LOAD_SPOOL_MB; 1024, the default, or 1 in the short form).
spool_loads() {
  local bound="${LOAD_SPOOL_MB:-}"
  [ -n "$bound" ] || { [ -n "${BENCH_SHORT:-}" ] && [ "${BENCH_SHORT}" != 0 ] && bound=1 || bound=1024; }
  start_server "AuditSpoolMB=1048576"
  LOAD_SPOOL_FILE="$CFG/log/audit-spool.jsonl" run_client || STATUS=$?
  stop_server
  start_server "AuditSpoolMB=$bound"
  LOAD_SPOOL_FILE="$CFG/log/audit-spool.jsonl" LOAD_SPOOL_BOUND_MB="$bound" run_client || STATUS=$?
  stop_server
}

echo "machine: $CORES cores, $(lscpu | sed -n 's/^Model name: *//p'), $(free -g | awk '/^Mem:/{print $2}') GiB RAM" \
  "${SERVER_PIN:+(server on cores ${SERVER_PIN[2]}, load client on ${CLIENT_PIN[2]})}"
STATUS=0
if [ "${LOAD_SPOOL_ONLY:-}" = 1 ]; then
  spool_loads
  exit "$STATUS"
fi
start_server
run_client || STATUS=$?
stop_server
# The short form (the test run) runs the spool's loads too.
if [ -n "${BENCH_SHORT:-}" ] && [ "${BENCH_SHORT}" != 0 ]; then spool_loads; fi
exit "$STATUS"
