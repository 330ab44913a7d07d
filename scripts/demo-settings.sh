#!/usr/bin/env bash
# Writes the demo's settings file "Vidazori.ini" into the run folder given as the only argument: port 20030,
# console logs, the API document, the embedded engine and the watchdog off (the demo has no companion update
# service to keep running). A settings file of an earlier run is kept; one that does not say whether the
# watchdog starts gets AutoStartGuardian=0 in its server section (a section of its own when it has none).
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: scripts/demo-settings.sh <run folder>" >&2; exit 2; }
INI="$1/Vidazori.ini"
mkdir -p "$1"
if [ ! -f "$INI" ]; then
  printf '[NIMBREL_PYX]\r\nport=20030\r\nShowLogs=1\r\nuseSwagger=1\r\nDatabaseEmbedded=1\r\nAutoStartGuardian=0\r\n' > "$INI"
  exit 0
fi
# Keys and section names are read without regard to case, as the server reads them.
if awk '{ l = tolower($0); sub(/\r$/, "", l) }
        l ~ /^\[/ { s = (l == "[nimbrel_pyx]") }
        s && l ~ /^[ \t]*autostartguardian[ \t]*=/ { f = 1 }
        END { exit !f }' "$INI"; then
  exit 0
fi
awk '{ print; l = tolower($0); sub(/\r$/, "", l) }
     l == "[nimbrel_pyx]" && !done { printf "AutoStartGuardian=0\r\n"; done = 1 }
     END { if (!done) printf "[NIMBREL_PYX]\r\nAutoStartGuardian=0\r\n" }' "$INI" > "$INI.new"
mv "$INI.new" "$INI"
