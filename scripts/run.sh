#!/usr/bin/env bash
# Installs what the server needs, builds it and runs it in the foreground until stopped (Ctrl+C), on the
# embedded Firebird engine with the demo database. Its files live in the run folder (RUN_DIR, default
# ./run): "Vidazori.ini", the "log" folder, the demo database and the product folder with the client
# settings; each is created when missing. PORT chooses the port (kept in the settings file for the next
# runs). The demo listens on 127.0.0.1 unless its settings file says otherwise (ListenAddress). It serves on
# the console (--console), never in the main form.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

RUN_DIR="$(mkdir -p "${RUN_DIR:-$ROOT/run}" && cd "${RUN_DIR:-$ROOT/run}" && pwd)"
# The demo's settings first: a PORT that is no port stops the script before the build.
bash "$ROOT/scripts/demo-settings.sh" "$RUN_DIR"
install_packages
build KEEP KEEP
PRODUCT="$RUN_DIR/product"
DB="$RUN_DIR/nimbrel_demo.fdb"
mkdir -p "$RUN_DIR/log" "$PRODUCT/Orvane/ServidorApl"
[ -f "$RUN_DIR/log/NIMBREL.BKP" ] || : > "$RUN_DIR/log/NIMBREL.BKP"
[ -f "$DB" ] || "$ROOT/db/create.sh" "$DB" --demo
CLIENT="$PRODUCT/Orvane/ServidorApl/XVSCliente.ini"
[ -f "$CLIENT" ] || printf 'ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n3=%s|3\r\n' "$DB" > "$CLIENT"
# The address to tell: the server section's port and listen address (every interface: this machine's).
setting() {
  awk -v k="$1" '{ l = $0; sub(/\r$/, "", l) } tolower(l) ~ /^[ \t]*\[/ { s = (tolower(l) ~ /^[ \t]*\[nimbrel_pyx\]/) }
                 s && tolower(l) ~ ("^[ \t]*" tolower(k) "[ \t]*=") { sub(/^[^=]*=[ \t]*/, "", l); sub(/[ \t]+$/, "", l); print l; exit }' \
    "$RUN_DIR/Vidazori.ini"
}
HOST="$(setting ListenAddress)"
case "$HOST" in ''|0.0.0.0|::) HOST=127.0.0.1 ;; *:*) HOST="[$HOST]" ;; esac
echo "Server: http://$HOST:$(setting port)/  (run folder $RUN_DIR)"
exec "$BUILD_DIR/app/nimbrel_pyx" --console --config-dir "$RUN_DIR" --product-dir "$PRODUCT"
