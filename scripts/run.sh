#!/usr/bin/env bash
# Installs what the server needs, builds it and runs it in the foreground until stopped (Ctrl+C).
# The settings file "Vidazori.ini" and the "log" folder live in the run folder (RUN_DIR, default ./run).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
build OFF OFF
RUN_DIR="${RUN_DIR:-$ROOT/run}"
mkdir -p "$RUN_DIR/log"
[ -f "$RUN_DIR/log/NIMBREL.BKP" ] || : > "$RUN_DIR/log/NIMBREL.BKP"
PORT=$(sed -n 's/^port=\([0-9]*\).*/\1/p' "$RUN_DIR/Vidazori.ini" 2>/dev/null | head -n1)
echo "Server: http://localhost:${PORT:-20030}/  (config folder $RUN_DIR)"
exec "$BUILD_DIR/app/nimbrel_pyx" --config-dir "$RUN_DIR"
