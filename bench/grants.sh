#!/usr/bin/env bash
# The retirement-grant send benchmark: starts a Firebird server with a fresh database and the server program
# beside it (its eZavodo address on a port where the benchmark client runs the fake eZavodo, its file
# repository in the run folder), runs the client (bench/grants_client.cpp), then stops both by their pids.
# Fails when the server does not start or an answer or a post is wrong.
# With 4 cores or more, the server runs on the first half of the cores and the client on the other.
#   bench/grants.sh GRANTS_CLIENT_BINARY SERVER_BINARY
# GRANTS (5000) and PDF_BYTES (204800) size the send; the short form (BENCH_SHORT=1, read by the client) makes
# them 50 and 20480.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CLIENT="$1"
SERVER="$2"
# Everything lives in the build folder, beside the client.
WORK="$(cd "$(dirname "$CLIENT")" && pwd)/grants-run"
STATE="$WORK/firebird"
bash "$ROOT/scripts/firebird-test.sh" stop "$STATE" 2> /dev/null || true  # one left by a run that was cut off
rm -rf "$WORK"; mkdir -p "$WORK"
PID=""
cleanup() {
  if [ -n "$PID" ]; then kill "$PID" 2> /dev/null || true; wait "$PID" 2> /dev/null || true; fi
  bash "$ROOT/scripts/firebird-test.sh" stop "$STATE" || true
  rm -rf "$WORK/repo"
}
trap cleanup EXIT
eval "$(bash "$ROOT/scripts/firebird-test.sh" start "$STATE")"
# Commits without waiting for the disk: the figures are the server's own time, not this machine's syncs
# (each grant's post commits its submission row and its control row).
gfix -user SYSDBA -password "$NIMBREL_TEST_FB_PASSWORD" -write async \
  "$NIMBREL_TEST_FB_HOST/$NIMBREL_TEST_FB_PORT:$NIMBREL_TEST_FB_DATABASE"

SERVER_PIN=()
CLIENT_PIN=()
CORES=$(nproc)
if [ "$CORES" -ge 4 ] && command -v taskset > /dev/null; then
  SERVER_PIN=(taskset -c "0-$((CORES / 2 - 1))")
  CLIENT_PIN=(taskset -c "$((CORES / 2))-$((CORES - 1))")
fi

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
PORT=$(free_port)
FAKE_PORT=$(free_port)
KEY="grants-access-key"
# The server's eZavodo credentials, which the fake's login checks.
EZAVODO_ACCESS="grants-login"
EZAVODO_PASSWORD="grants-password"
CFG="$WORK/server"
REPO="$WORK/repo"
mkdir -p "$CFG/log" "$CFG/product/Orvane/ServidorApl" "$REPO"
: > "$CFG/log/NIMBREL.BKP"
printf 'ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n3=%s/%s:%s|3\r\nREPOSITORIO=%s\r\n' "$NIMBREL_TEST_FB_HOST" \
  "$NIMBREL_TEST_FB_PORT" "$NIMBREL_TEST_FB_DATABASE" "$REPO" > "$CFG/product/Orvane/ServidorApl/XVSCliente.ini"
# The log service and the hub point at a closed port: the server logs that they are down and goes on.
printf '[NIMBREL_PYX]\r\nAutoStartGuardian=0\r\nusePool=1\r\nShowLogs=0\r\nport=%s\r\nLogServicePort=9\r\nHubPort=9\r\nTokenAccessKey=%s\r\nTokenRefreshKey=%s-refresh\r\nAmbiente=0\r\nEzavodoUrlProducao=http://127.0.0.1:%s\r\nEzavodoCodigoAcesso=%s\r\nEzavodoSenha=%s\r\n' \
  "$PORT" "$KEY" "$KEY" "$FAKE_PORT" "$EZAVODO_ACCESS" "$EZAVODO_PASSWORD" > "$CFG/Vidazori.ini"
NIMBREL_DB_ADMIN_PASSWORD="$NIMBREL_TEST_FB_PASSWORD" DISPLAY= WAYLAND_DISPLAY= \
  "${SERVER_PIN[@]}" "$SERVER" --config-dir "$CFG" --product-dir "$CFG/product" --console > "$WORK/server.out" 2>&1 &
PID=$!
for _ in $(seq 1 600); do
  grep -q "Server rodando na porta $PORT" "$WORK/server.out" && break
  kill -0 "$PID" 2> /dev/null || { echo "the server stopped at start:" >&2; cat "$WORK/server.out" >&2; exit 1; }
  sleep 0.1
done
grep -q "Server rodando na porta $PORT" "$WORK/server.out" || { echo "the server did not start within 60 s" >&2; exit 1; }

echo "machine: $CORES cores, $(lscpu | sed -n 's/^Model name: *//p'), $(free -g | awk '/^Mem:/{print $2}') GiB RAM" \
  "${SERVER_PIN:+(server on cores ${SERVER_PIN[2]}, client and fake eZavodo on ${CLIENT_PIN[2]})}"
EZAVODO_ACCESS="$EZAVODO_ACCESS" EZAVODO_PASSWORD="$EZAVODO_PASSWORD" \
  "${CLIENT_PIN[@]}" "$CLIENT" "$PORT" "$PID" "$KEY" "$FAKE_PORT" "$REPO"
kill "$PID"
wait "$PID" && echo "the server stopped cleanly (exit 0)" || echo "the server exited with $?"
PID=""
