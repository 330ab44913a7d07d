#!/usr/bin/env bash
# Creates a Firebird database from the scripts of db/schema (and db/demo with --demo), in one isql session.
#   db/create.sh DATABASE [--server HOST/PORT --password PW] [--demo]
# Without --server the embedded engine creates the file (run as root); with it, the server does. It prints
# nothing but errors.
set -euo pipefail
DB_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
DATABASE="$1"; shift
SERVER=""; PASSWORD="masterkey"; DEMO=0
while [ $# -gt 0 ]; do
  case "$1" in
    --server) SERVER="$2"; shift 2 ;;
    --password) PASSWORD="$2"; shift 2 ;;
    --demo) DEMO=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
TARGET="$DATABASE"
[ -n "$SERVER" ] && TARGET="$SERVER:$DATABASE"
mkdir -p "$(dirname "$DATABASE")"
rm -f "$DATABASE"
{
  echo "CREATE DATABASE '$TARGET' USER 'SYSDBA' PASSWORD '$PASSWORD' PAGE_SIZE 8192 DEFAULT CHARACTER SET ISO8859_1;"
  dirs=("$DB_DIR/schema")
  [ "$DEMO" = 1 ] && dirs+=("$DB_DIR/demo")
  for d in "${dirs[@]}"; do
    for f in "$d"/*.sql; do
      [ -e "$f" ] && echo "INPUT '$f';"
    done
  done
  echo "COMMIT;"
} | isql-fb -q -bail -ch UTF8 -user SYSDBA -password "$PASSWORD" \
  || { echo "creating $TARGET failed" >&2; exit 1; }
