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
# The demo has no companion update service to keep running: the watchdog is off (AutoStartGuardian=0, also
# added to a settings file of an earlier run that does not say).
[ -f "$RUN_DIR/Vidazori.ini" ] || printf '[NIMBREL_PYX]\r\nport=20030\r\nShowLogs=1\r\nuseSwagger=1\r\nDatabaseEmbedded=1\r\nAutoStartGuardian=0\r\n' > "$RUN_DIR/Vidazori.ini"
if ! grep -qi '^AutoStartGuardian=' "$RUN_DIR/Vidazori.ini"; then
  awk '{ print } /^\[NIMBREL_PYX\]/ && !done { printf "AutoStartGuardian=0\r\n"; done = 1 }' "$RUN_DIR/Vidazori.ini" \
    > "$RUN_DIR/Vidazori.ini.new" && mv "$RUN_DIR/Vidazori.ini.new" "$RUN_DIR/Vidazori.ini"
fi
PORT=$(sed -n 's/^port=\([0-9]*\).*/\1/p' "$RUN_DIR/Vidazori.ini" | head -n1)
echo "Server: http://localhost:${PORT:-20030}/  (run folder $RUN_DIR)"
exec "$BUILD_DIR/app/nimbrel_pyx" --console --config-dir "$RUN_DIR" --product-dir "$PRODUCT"
