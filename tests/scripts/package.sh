#!/usr/bin/env bash
# The Debian package, built by CPack from the build folder and checked from outside: its control fields, its
# file list and conffiles, its maintainer scripts, lintian, the unit (systemd's checks and sandbox score), and
# the installed tree unpacked (dpkg-deb -x) serving the test database as an unprivileged user (uid 65534),
# where -INSTALL from the installed program writes a unit that names it. The unpacked tree lives under the
# build folder when that user reaches it, else in a temporary folder; the test removes it.
#   tests/scripts/package.sh SOURCE_DIR BUILD_DIR
# Needs the test Firebird server's variables (NIMBREL_TEST_FB_*).
set -euo pipefail
ROOT="$1"; BUILD="$2"
if [ "$(id -u)" != 0 ] || ! command -v setpriv > /dev/null; then
  echo "needs root and setpriv to serve as another user: skipped"
  exit 77
fi
for tool in cpack dpkg-deb dpkg-shlibdeps lintian systemd-analyze curl; do
  command -v "$tool" > /dev/null || { echo "$tool is missing (scripts/common.sh installs it)"; exit 1; }
done
source "$ROOT/tests/scripts/unprivileged.sh"
fail() { echo "FAIL: $*"; exit 1; }

OUT="$BUILD/package-test"
rm -rf "$OUT"; mkdir -p "$OUT"
chmod 755 "$OUT"
WORK="$(unprivileged_folder "$OUT/root")"
PID=""
cleanup() {
  [ -n "$PID" ] && { kill "$PID" 2> /dev/null || true; wait "$PID" 2> /dev/null || true; }
  rm -rf "$WORK"
}
trap cleanup EXIT

# The package.
(cd "$BUILD" && cpack -G DEB -B "$OUT" > "$OUT/cpack.log" 2>&1) || { cat "$OUT/cpack.log"; fail "cpack failed"; }
DEB="$(ls "$OUT"/nimbrel-pyx_*_amd64.deb 2> /dev/null | head -1)"
[ -f "$DEB" ] || fail "no package in $OUT"
echo "package: $DEB"

# Its control fields: the dependencies come from the libraries the programs link, and the client library
# that the server loads at run time is named.
field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = nimbrel-pyx ] || fail "Package is $(field Package)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is $(field Architecture)"
for dep in adduser libfbclient2 'libc6 (>=' 'libstdc++6 (>=' 'libcurl4 (>=' 'libssl3 (>='; do
  field Depends | grep -qF "$dep" || fail "Depends lacks $dep: $(field Depends)"
done

# Its files.
dpkg-deb -c "$DEB" | awk '{ print $6 }' | sed 's|^\./|/|' > "$OUT/files"
for f in /usr/bin/nimbrel_pyx /usr/bin/nimbrel_pyx_desktop /lib/systemd/system/NIMBREL_PYX.service \
         /etc/nimbrel_pyx/Vidazori.ini /etc/nimbrel_pyx/XVSCliente.ini /usr/share/nimbrel_pyx/db/create.sh \
         /usr/share/nimbrel_pyx/db/schema/001_base.sql /usr/share/doc/nimbrel-pyx/copyright \
         /usr/share/doc/nimbrel-pyx/changelog.Debian.gz /usr/share/doc/nimbrel-pyx/service.md; do
  grep -qxF "$f" "$OUT/files" || fail "the package lacks $f"
done
SWAGGER="$BUILD/swagger-ui/node_modules/swagger-ui-dist/swagger-ui-bundle.js"
if [ -f "$SWAGGER" ]; then
  grep -qxF /usr/share/nimbrel_pyx/swagger-ui/swagger-ui-bundle.js "$OUT/files" || fail "the package lacks the API page's files"
fi
grep -q '\.map$' "$OUT/files" && fail "the package holds source maps"

# The settings are conffiles; the maintainer scripts make the system user and start nothing at first.
mkdir -p "$OUT/control"
dpkg-deb -e "$DEB" "$OUT/control"
diff <(sort "$OUT/control/conffiles") <(printf '/etc/nimbrel_pyx/Vidazori.ini\n/etc/nimbrel_pyx/XVSCliente.ini\n') \
  || fail "conffiles differ"
grep -q 'adduser --system' "$OUT/control/postinst" || fail "postinst makes no system user"
grep -Ev '^[[:space:]]*#|echo ' "$OUT/control/postinst" | grep -Eq 'deb-systemd-invoke (start|restart)|systemctl (start|enable)' \
  && fail "postinst starts or enables the service"
grep -Eq 'deluser|userdel' "$OUT/control/postrm" && fail "postrm removes the user"

# lintian: no error.
lintian --allow-root "$DEB" > "$OUT/lintian" 2>&1 || true
if grep -q '^E: ' "$OUT/lintian"; then cat "$OUT/lintian"; fail "lintian reports errors"; fi
echo "lintian: $(grep -c '^[EW]: ' "$OUT/lintian" || true) warnings, no error"

# The unpacked tree.
dpkg-deb -x "$DEB" "$WORK"
UNIT="$WORK/lib/systemd/system/NIMBREL_PYX.service"
# systemd's own checks, with the program where it was unpacked.
mkdir -p "$OUT/unit"
sed "s|^ExecStart=/usr/bin/|ExecStart=$WORK/usr/bin/|" "$UNIT" > "$OUT/unit/NIMBREL_PYX.service"
systemd-analyze verify --man=no "$OUT/unit/NIMBREL_PYX.service" > "$OUT/verify" 2>&1 || { cat "$OUT/verify"; fail "systemd-analyze verify"; }
[ -s "$OUT/verify" ] && { cat "$OUT/verify"; fail "systemd-analyze verify said something"; }
systemd-analyze security --offline=true --threshold=40 "$OUT/unit/NIMBREL_PYX.service" > "$OUT/security" 2>&1 \
  || { tail -3 "$OUT/security"; fail "the unit's exposure is over 4.0"; }
echo "unit: $(tail -1 "$OUT/security")"
for line in StateDirectory=nimbrel_pyx LogsDirectory=nimbrel_pyx ConfigurationDirectory=nimbrel_pyx User=nimbrel_pyx; do
  grep -qxF "$line" "$UNIT" || fail "the unit lacks $line"
done
grep -q 'chown' "$UNIT" && fail "the unit hands its folders over with chown"

# The installed program serves the test database as uid 65534, from the layout the package gives the
# service (the state folder with the settings, the product folder and the logs), and finds its API page.
STATE="$WORK/var/lib/nimbrel_pyx"
mkdir -p "$STATE/log" "$STATE/product/Orvane/ServidorApl"
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
grep -v '^port=' "$WORK/etc/nimbrel_pyx/Vidazori.ini" > "$STATE/Vidazori.ini"
printf 'port=%s\nLogServicePort=9\nHubPort=9\n' "$PORT" >> "$STATE/Vidazori.ini"
DB="$WORK/nimbrel_package.fdb"
"$WORK/usr/share/nimbrel_pyx/db/create.sh" "$DB" --server "$NIMBREL_TEST_FB_HOST/$NIMBREL_TEST_FB_PORT" \
  --password "$NIMBREL_TEST_FB_PASSWORD" --demo || fail "the installed database scripts failed"
# The test server may know the login's database user from other databases already, so its first login
# here would not grant it the application's role: granted here, as that first login does.
echo "GRANT SUBADMIN TO S3ADMIN; COMMIT;" | isql-fb -q -user SYSDBA -password "$NIMBREL_TEST_FB_PASSWORD" \
  "$NIMBREL_TEST_FB_HOST/$NIMBREL_TEST_FB_PORT:$DB" > /dev/null || fail "the role could not be granted"
sed "s|^3=.*|3=$NIMBREL_TEST_FB_HOST/$NIMBREL_TEST_FB_PORT:$DB\|3|" "$WORK/etc/nimbrel_pyx/XVSCliente.ini" \
  > "$STATE/product/Orvane/ServidorApl/XVSCliente.ini"
chown -R 65534:65534 "$STATE"
NIMBREL_DB_ADMIN_PASSWORD="$NIMBREL_TEST_FB_PASSWORD" DISPLAY= WAYLAND_DISPLAY= "${AS[@]}" \
  "$WORK/usr/bin/nimbrel_pyx" --console --config-dir "$STATE" --product-dir "$STATE/product" > "$OUT/server.out" 2>&1 &
PID=$!
for _ in $(seq 1 300); do
  grep -q "Server rodando na porta $PORT" "$OUT/server.out" && break
  kill -0 "$PID" 2> /dev/null || { cat "$OUT/server.out"; fail "the installed server stopped at start"; }
  sleep 0.1
done
grep -q "Server rodando na porta $PORT" "$OUT/server.out" || { cat "$OUT/server.out"; fail "the installed server did not start"; }
BASE="http://127.0.0.1:$PORT"
TOKEN=$(bash "$ROOT/scripts/token.sh" "$BASE" ADMIN admin) || { tail -20 "$OUT/server.out"; fail "the login failed"; }
CODE=$(curl -s -o "$OUT/list" -w '%{http_code}' -H "Authorization: Bearer $TOKEN" "$BASE/api/v2/nimbrel/pyx/tbl_funcionario")
[ "$CODE" = 200 ] && grep -q '"status":true' "$OUT/list" || fail "the list answered $CODE: $(head -c 300 "$OUT/list")"
if [ -f "$SWAGGER" ]; then
  CODE=$(curl -s -o /dev/null -w '%{http_code}' "$BASE/swagger/doc/ui/swagger-ui-bundle.js")
  [ "$CODE" = 200 ] || fail "the installed API page's files answered $CODE"
fi
kill "$PID"; wait "$PID" || fail "the installed server exited with $?"; PID=""
echo "the installed program served the test database as uid 65534: login, list and API page answered"

# -INSTALL from the installed program: the unit names it (never the desktop program), against a fake
# systemctl and a unit folder of the test's own.
mkdir -p "$OUT/fake" "$OUT/units"
printf '#!/bin/sh\ncase "$1" in show) echo "%s"; exit 0;; esac\necho "$@" >> "%s"\nexit 0\n' "$OUT/units" "$OUT/systemctl.log" \
  > "$OUT/fake/systemctl"
chmod 755 "$OUT/fake/systemctl"
PATH="$OUT/fake:$PATH" NIMBREL_SYSTEMD_UNIT_DIR="$OUT/units" "$WORK/usr/bin/nimbrel_pyx" -INSTALL \
  --config-dir "$STATE" --product-dir "$STATE/product" --service-user nobody > "$OUT/install.out" 2>&1 \
  || { cat "$OUT/install.out"; fail "-INSTALL from the installed program failed"; }
grep -qx "ExecStart=$WORK/usr/bin/nimbrel_pyx -RunService --config-dir $STATE/ --product-dir $STATE/product/" \
  "$OUT/units/NIMBREL_PYX.service" || { cat "$OUT/units/NIMBREL_PYX.service"; fail "the unit does not name the installed program"; }
echo "package checked"
