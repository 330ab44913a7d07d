#!/usr/bin/env bash
# Installs what the server needs, builds it and runs it in the foreground until stopped (Ctrl+C), on the
# embedded Firebird engine with the demo database. Its files live in the run folder (RUN_DIR, default
# ./run): "Vidazori.ini", the "log" folder, the demo database and the product folder with the client
# settings; each is created when missing. It serves on the console (--console), never in the main form.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
build KEEP KEEP
RUN_DIR="$(mkdir -p "${RUN_DIR:-$ROOT/run}" && cd "${RUN_DIR:-$ROOT/run}" && pwd)"
PRODUCT="$RUN_DIR/product"
DB="$RUN_DIR/nimbrel_demo.fdb"
mkdir -p "$RUN_DIR/log" "$PRODUCT/Orvane/ServidorApl"
[ -f "$RUN_DIR/log/NIMBREL.BKP" ] || : > "$RUN_DIR/log/NIMBREL.BKP"
[ -f "$DB" ] || "$ROOT/db/create.sh" "$DB" --demo
CLIENT="$PRODUCT/Orvane/ServidorApl/XVSCliente.ini"
[ -f "$CLIENT" ] || printf 'ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n3=%s|3\r\n' "$DB" > "$CLIENT"
# The demo's settings, the watchdog off (also in a settings file of an earlier run that does not say).
bash "$ROOT/scripts/demo-settings.sh" "$RUN_DIR"
PORT=$(sed -n 's/^port=\([0-9]*\).*/\1/p' "$RUN_DIR/Vidazori.ini" | head -n1)
echo "Server: http://localhost:${PORT:-20030}/  (run folder $RUN_DIR)"
exec "$BUILD_DIR/app/nimbrel_pyx" --console --config-dir "$RUN_DIR" --product-dir "$PRODUCT"
