#!/usr/bin/env bash
# The embedded demo database served by an unprivileged user (nobody, outside the firebird group): the
# engine's lock files go to a folder of the server's own, so the login and a list answer. The demo folder is
# made by the test (under the build folder when that user reaches it, else a temporary folder) and removed.
#   tests/scripts/embedded_user.sh SERVER_BINARY SOURCE_DIR BUILD_DIR
set -euo pipefail
SERVER="$1"; ROOT="$2"; BUILD="$3"
if [ "$(id -u)" != 0 ] || ! command -v setpriv > /dev/null; then
  echo "needs root and setpriv to serve as another user: skipped"
  exit 77
fi
source "$ROOT/tests/scripts/unprivileged.sh"
WORK="$(unprivileged_folder "$BUILD/embedded-user-run")"
PID=""
cleanup() {
  [ -n "$PID" ] && { kill "$PID" 2> /dev/null || true; wait "$PID" 2> /dev/null || true; }
  rm -rf "$WORK"
}
trap cleanup EXIT

# The program and the demo, as scripts/run.sh lays them out, owned by the user that serves them.
RUN="$WORK/run"
mkdir -p "$WORK/bin" "$RUN/log" "$RUN/product/Orvane/ServidorApl"
cp "$SERVER" "$WORK/bin/nimbrel_pyx"
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
PORT=$PORT bash "$ROOT/scripts/demo-settings.sh" "$RUN"
printf 'LogServicePort=9\r\nHubPort=9\r\n' >> "$RUN/Vidazori.ini"
: > "$RUN/log/NIMBREL.BKP"
"$ROOT/db/create.sh" "$RUN/nimbrel_demo.fdb" --demo
printf 'ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n3=%s|3\r\n' "$RUN/nimbrel_demo.fdb" > "$RUN/product/Orvane/ServidorApl/XVSCliente.ini"
chown -R 65534:65534 "$RUN"

"${AS[@]}" "$WORK/bin/nimbrel_pyx" --console --config-dir "$RUN" --product-dir "$RUN/product" \
  > "$WORK/out" 2>&1 &
PID=$!
for _ in $(seq 1 300); do
  grep -q "Server rodando na porta $PORT" "$WORK/out" && break
  kill -0 "$PID" 2> /dev/null || { echo "the server stopped at start:"; cat "$WORK/out"; exit 1; }
  sleep 0.1
done
grep -q "Server rodando na porta $PORT" "$WORK/out" || { echo "the server did not start:"; cat "$WORK/out"; exit 1; }
BASE="http://127.0.0.1:$PORT"
TOKEN=$(bash "$ROOT/scripts/token.sh" "$BASE" ADMIN admin) || { echo "the login failed:"; tail -20 "$WORK/out"; exit 1; }
CODE=$(curl -s -o "$WORK/list" -w '%{http_code}' -H "Authorization: Bearer $TOKEN" "$BASE/api/v2/nimbrel/pyx/tbl_funcionario")
if [ "$CODE" != 200 ] || ! grep -q '"status":true' "$WORK/list"; then
  echo "the list answered $CODE: $(head -c 400 "$WORK/list")"
  exit 1
fi
echo "served by uid 65534 on the embedded engine: login and list answered"
