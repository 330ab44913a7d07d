#!/usr/bin/env bash
# A Firebird 3 server of the test run's own: its root (firebird.conf, security database, lock folder, log)
# under STATE_DIR, a free port on 127.0.0.1, a SYSDBA password of its own and a database created fresh from
# db/. Nothing outside STATE_DIR changes, and only the server started here is stopped, by its pid.
#   scripts/firebird-test.sh start STATE_DIR   prints the settings as shell assignments
#   scripts/firebird-test.sh stop STATE_DIR
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ACTION="$1"
STATE="$(mkdir -p "$2" && cd "$2" && pwd)"
PIDFILE="$STATE/firebird.pid"
FB_LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
FB_ETC=/etc/firebird/3.0
FB_ROOT="$STATE/root"
SECURITY_DB="$STATE/security3.fdb"

stop_server() {
  [ -f "$PIDFILE" ] || return 0
  local pid
  pid=$(cat "$PIDFILE")
  rm -f "$PIDFILE"
  # Only the process this script started, and only while it is still a Firebird server.
  [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = firebird ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.05; done
  kill -9 "$pid" 2>/dev/null || true
}

# A TCP port on 127.0.0.1 that nothing listens on.
free_port() {
  local port
  for _ in $(seq 1 200); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return 0; fi
  done
  echo "no free port found" >&2
  return 1
}

make_root() {
  rm -rf "$FB_ROOT" "$STATE/lock"
  mkdir -p "$FB_ROOT/intl" "$STATE/lock"
  ln -s "$FB_LIB/plugins" "$FB_ROOT/plugins"
  ln -s "$FB_LIB/firebird.msg" "$FB_ROOT/firebird.msg"
  # The character-set module is loaded only from a real file inside the root.
  cp "$FB_LIB/intl/libfbintl.so" "$FB_ROOT/intl/libfbintl.so"
  cp "$FB_ETC/fbintl.conf" "$FB_ROOT/intl/fbintl.conf"
  cp "$FB_ETC/plugins.conf" "$FB_ROOT/plugins.conf"
  : > "$FB_ROOT/databases.conf"
  cat > "$FB_ROOT/firebird.conf" <<CONF
RemoteServicePort = $1
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $SECURITY_DB
IpcName = nimbrel_test_$1
ServerMode = Super
UdfAccess = None
CONF
}

case "$ACTION" in
  start)
    stop_server
    export FIREBIRD="$FB_ROOT" FIREBIRD_LOCK="$STATE/lock"
    PASSWORD="nb$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
    started=0
    for _ in 1 2 3; do
      PORT=$(free_port)
      make_root "$PORT"
      rm -f "$SECURITY_DB"
      # A fresh security database, its SYSDBA set through the embedded engine.
      {
        echo "CREATE DATABASE '$SECURITY_DB' USER 'SYSDBA' PAGE_SIZE 8192;"
        echo "INPUT '/usr/share/firebird/3.0/security.sql';"
        echo "COMMIT;"
        echo "CREATE USER SYSDBA PASSWORD '$PASSWORD';"
        echo "COMMIT;"
      } | isql-fb -q -bail -user SYSDBA >/dev/null
      setsid /usr/sbin/firebird >"$STATE/firebird.out" 2>&1 < /dev/null &
      echo $! > "$PIDFILE"
      for _ in $(seq 1 200); do
        kill -0 "$(cat "$PIDFILE")" 2>/dev/null || break
        if echo "quit;" | isql-fb -q -user SYSDBA -password "$PASSWORD" "127.0.0.1/$PORT:$SECURITY_DB" >/dev/null 2>&1; then
          started=1
          break
        fi
        sleep 0.05
      done
      [ "$started" = 1 ] && break
      stop_server
    done
    if [ "$started" != 1 ]; then
      echo "the test Firebird server did not start; see $STATE/firebird.out and $FB_ROOT/firebird.log" >&2
      exit 1
    fi
    DB="$STATE/nimbrel_test.fdb"
    "$ROOT/db/create.sh" "$DB" --server "127.0.0.1/$PORT" --password "$PASSWORD" >&2
    echo "export FIREBIRD='$FB_ROOT' FIREBIRD_LOCK='$STATE/lock'"
    echo "export NIMBREL_TEST_FB_HOST=127.0.0.1 NIMBREL_TEST_FB_PORT=$PORT NIMBREL_TEST_FB_DATABASE='$DB' NIMBREL_TEST_FB_PASSWORD='$PASSWORD' NIMBREL_TEST_FB_PIDFILE='$PIDFILE'"
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
