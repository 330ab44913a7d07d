#!/usr/bin/env bash
# Starts a Firebird 3 server on 127.0.0.1 for the tests, with a SYSDBA password of the tests' own and a
# database created fresh from db/; prints the settings as shell assignments. "stop" stops it again.
#   scripts/firebird-test.sh start STATE_DIR
#   scripts/firebird-test.sh stop STATE_DIR
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ACTION="$1"; STATE="$2"
PIDFILE="$STATE/firebird.pid"
SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb

stop_server() {
  pkill -f "fbguard -daemon -forever -pidfile" 2>/dev/null || true
  pkill -x firebird 2>/dev/null || true
  for _ in $(seq 1 50); do pgrep -x firebird >/dev/null || return 0; sleep 0.1; done
  pkill -9 -x firebird 2>/dev/null || true
}

case "$ACTION" in
  start)
    mkdir -p "$STATE"
    stop_server
    PASSWORD="nb$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
    # As root the embedded engine may change the SYSDBA password in the security database.
    echo "ALTER USER SYSDBA PASSWORD '$PASSWORD';" | isql-fb -q -user SYSDBA "$SECURITY_DB" >/dev/null
    /usr/sbin/fbguard -daemon -forever -pidfile "$PIDFILE"
    for _ in $(seq 1 100); do
      if echo "quit;" | isql-fb -q -user SYSDBA -password "$PASSWORD" "127.0.0.1/3050:$SECURITY_DB" >/dev/null 2>&1; then break; fi
      sleep 0.1
    done
    DB="$STATE/nimbrel_test.fdb"
    "$ROOT/db/create.sh" "$DB" --server 127.0.0.1/3050 --password "$PASSWORD" >&2
    echo "export NIMBREL_TEST_FB_HOST=127.0.0.1 NIMBREL_TEST_FB_PORT=3050 NIMBREL_TEST_FB_DATABASE='$DB' NIMBREL_TEST_FB_PASSWORD='$PASSWORD'"
    ;;
  stop)
    stop_server
    ;;
esac
