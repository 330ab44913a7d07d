#!/usr/bin/env bash
# Completes the demo's settings file "Vidazori.ini" in the run folder given as the only argument: every demo
# key that the server section lacks is added, and the keys it has are kept. The demo keys: port 20030, console
# logs, the API document, the embedded engine, the watchdog off (the demo has no companion update service to
# keep running) and the listen address 127.0.0.1 (the demo's login is well known: only this machine reaches
# it). PORT, when set, is the port and replaces the file's. Keys and section names are read without regard to
# case, as the server reads them. A file without the server section gets it at its top, so that keys written
# there before any section become the section's.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: [PORT=n] scripts/demo-settings.sh <run folder>" >&2; exit 2; }
if [ -n "${PORT:-}" ]; then
  if ! [[ "$PORT" =~ ^[0-9]{1,5}$ ]] || [ $((10#$PORT)) -lt 1 ] || [ $((10#$PORT)) -gt 65535 ]; then
    echo "PORT must be a port number from 1 to 65535, not \"$PORT\"" >&2
    exit 2
  fi
  PORT=$((10#$PORT))
fi
INI="$1/Vidazori.ini"
mkdir -p "$1"
[ -f "$INI" ] || : > "$INI"
NEW="$(mktemp "$1/.Vidazori.ini.XXXXXX")"
trap 'rm -f "$NEW"' EXIT
awk -v port="${PORT:-}" '
  BEGIN {
    n = split("port=20030 ShowLogs=1 useSwagger=1 DatabaseEmbedded=1 AutoStartGuardian=0 ListenAddress=127.0.0.1", d, " ")
    for (i = 1; i <= n; i++) { p = index(d[i], "="); key[i] = substr(d[i], 1, p - 1); val[i] = substr(d[i], p + 1) }
    if (port != "") val[1] = port
  }
  { raw[NR] = $0; l = tolower($0); sub(/\r$/, "", l); low[NR] = l }
  NR == 1 { eol = ($0 ~ /\r$/) ? "\r" : "" }
  END {
    if (NR == 0) eol = "\r"
    # The server section: from its header to the next header; without one, the lines before any header.
    start = 0
    for (i = 1; i <= NR; i++) if (low[i] ~ /^[ \t]*\[nimbrel_pyx\][ \t]*$/) { start = i; break }
    for (i = start + 1; i <= NR && low[i] !~ /^[ \t]*\[/; i++) {
      for (k = 1; k <= n; k++) if (low[i] ~ ("^[ \t]*" tolower(key[k]) "[ \t]*=")) { has[k] = 1; if (k == 1) portline[i] = 1 }
    }
    if (start == 0) printf "[NIMBREL_PYX]%s\n", eol
    for (i = 1; i <= start; i++) print raw[i]
    for (k = 1; k <= n; k++) if (!has[k]) printf "%s=%s%s\n", key[k], val[k], eol
    for (i = start + 1; i <= NR; i++) {
      if (port != "" && (i in portline)) printf "port=%s%s\n", port, eol
      else print raw[i]
    }
  }' "$INI" > "$NEW"
# Written back into the same file, so that its owner and mode (a file that holds keys is kept private) stay.
cmp -s "$NEW" "$INI" || cat "$NEW" > "$INI"
