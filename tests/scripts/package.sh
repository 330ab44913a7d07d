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
for tool in cpack dpkg-deb dpkg-shlibdeps lintian systemd-analyze curl logrotate; do
  command -v "$tool" > /dev/null || { echo "$tool is missing (scripts/common.sh installs it)"; exit 1; }
done
source "$ROOT/tests/scripts/unprivileged.sh"
fail() { echo "FAIL: $*"; exit 1; }

OUT="$BUILD/package-test"
rm -rf "$OUT"; mkdir -p "$OUT"
chmod 755 "$OUT"
WORK="$(unprivileged_folder "$OUT/root")"
PID=""
LR=""
cleanup() {
  [ -n "$PID" ] && { kill "$PID" 2> /dev/null || true; wait "$PID" 2> /dev/null || true; }
  rm -rf "$WORK"
  [ -z "$LR" ] || rm -rf "$LR"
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
         /usr/share/doc/nimbrel-pyx/changelog.Debian.gz /usr/share/doc/nimbrel-pyx/service.md \
         /usr/share/nimbrel_pyx/token.sh /etc/logrotate.d/nimbrel_pyx \
         /usr/share/man/man8/nimbrel_pyx.8.gz /usr/share/man/man1/nimbrel_pyx_desktop.1.gz; do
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
diff <(sort "$OUT/control/conffiles") \
  <(printf '/etc/logrotate.d/nimbrel_pyx\n/etc/nimbrel_pyx/Vidazori.ini\n/etc/nimbrel_pyx/XVSCliente.ini\n') \
  || fail "conffiles differ"
grep -q 'adduser --system' "$OUT/control/postinst" || fail "postinst makes no system user"
grep -Ev '^[[:space:]]*#|echo ' "$OUT/control/postinst" | grep -Eq 'deb-systemd-invoke (start|restart)|systemctl (start|enable)' \
  && fail "postinst starts or enables the service"
grep -Eq 'deluser|userdel' "$OUT/control/postrm" && fail "postrm removes the user"

# lintian: no error, and none of the notes of Debian's conventions that the package follows (manual pages,
# hardening flags, conffiles).
lintian --allow-root --display-info "$DEB" > "$OUT/lintian" 2>&1 || true
if grep -q '^E: ' "$OUT/lintian"; then cat "$OUT/lintian"; fail "lintian reports errors"; fi
for tag in no-manual-page hardening-no-bindnow hardening-no-fortify-functions hardening-no-relro manpage-has-errors-from-man \
           manpage-has-bad-whatis-entry file-in-etc-not-marked-as-conffile; do
  grep -q ": $tag" "$OUT/lintian" && { grep ": $tag" "$OUT/lintian"; fail "lintian notes $tag"; }
done
echo "lintian: $(grep -c '^W: ' "$OUT/lintian" || true) warnings, no error"

# The maintainer scripts, run as dpkg runs them on another root (DPKG_ROOT), on a root of the test's own with
# the package unpacked in it. The package's user and group are 65534 there: getent and adduser are fakes, chown
# is the system's with that name mapped, and fake systemctl and deb-systemd-invoke record any call made on the
# host (none is, under DPKG_ROOT).
MS="$OUT/scripts-root"; FAKE="$OUT/scripts-fake"
mkdir -p "$MS" "$FAKE"
dpkg-deb -x "$DEB" "$MS"
mkdir -p "$MS/var/lib" "$MS/var/log"
MSTATE="$MS/var/lib/nimbrel_pyx"
printf '#!/bin/sh\nif [ "$1 $2" = "passwd nimbrel_pyx" ]; then\n  [ -e "%s/user" ] || exit 2\n  echo "nimbrel_pyx:x:65534:65534::/nonexistent:/usr/sbin/nologin"\n  exit 0\nfi\nexec /usr/bin/getent "$@"\n' \
  "$FAKE" > "$FAKE/getent"
printf '#!/bin/sh\necho "$*" >> "%s/adduser.log"\ntouch "%s/user"\n' "$FAKE" "$FAKE" > "$FAKE/adduser"
printf '#!/bin/sh\nfor a; do\n  shift\n  case "$a" in */*) ;; *) a="$(printf %%s "$a" | sed s/nimbrel_pyx/65534/g)" ;; esac\n  set -- "$@" "$a"\ndone\nexec /bin/chown "$@"\n' \
  > "$FAKE/chown"
for tool in systemctl deb-systemd-invoke; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/host.log"\n' "$tool" "$FAKE" > "$FAKE/$tool"
done
chmod 755 "$FAKE/getent" "$FAKE/adduser" "$FAKE/chown" "$FAKE/systemctl" "$FAKE/deb-systemd-invoke"
maint() {  # maint SCRIPT ARGUMENTS...: the package's maintainer script on the test's root; its stderr in $OUT/maint.err
  PATH="$FAKE:$PATH" DPKG_ROOT="$MS" DPKG_MAINTSCRIPT_PACKAGE=nimbrel-pyx DPKG_MAINTSCRIPT_NAME="$1" \
    sh "$OUT/control/$1" "${@:2}" > "$OUT/maint.out" 2> "$OUT/maint.err" \
    || { cat "$OUT/maint.out" "$OUT/maint.err"; fail "$* failed"; }
}
owner() { stat -c '%u:%g %a' "$1"; }

# A first install: the user, the settings' group and mode, the state folder's layout (root's: the unit hands
# it over at start) and its links.
maint postinst configure ""
[ "$(wc -l < "$FAKE/adduser.log")" = 1 ] && grep -q -- '--system' "$FAKE/adduser.log" || fail "postinst made no system user"
# adduser (3.134) warns that the home does not exist when it is also told not to make it: /nonexistent alone
# is never made.
grep -q -- '--home /nonexistent' "$FAKE/adduser.log" && ! grep -q -- '--no-create-home' "$FAKE/adduser.log" \
  || fail "postinst's adduser would warn about the home: $(cat "$FAKE/adduser.log")"
[ -s "$OUT/maint.err" ] && fail "a first install's postinst wrote on stderr: $(cat "$OUT/maint.err")"
grep -q 'DatabaseAdminPassword' "$OUT/maint.out" || fail "a first install does not say what to set first: $(cat "$OUT/maint.out")"
for f in Vidazori.ini XVSCliente.ini; do
  [ "$(owner "$MS/etc/nimbrel_pyx/$f")" = "0:65534 640" ] || fail "/etc/nimbrel_pyx/$f is $(owner "$MS/etc/nimbrel_pyx/$f")"
done
for d in "" /product /product/Orvane /product/Orvane/ServidorApl; do
  [ -d "$MSTATE$d" ] && [ ! -L "$MSTATE$d" ] || fail "postinst made no folder /var/lib/nimbrel_pyx$d"
done
[ "$(readlink "$MSTATE/Vidazori.ini")" = /etc/nimbrel_pyx/Vidazori.ini ] \
  && [ "$(readlink "$MSTATE/product/Orvane/ServidorApl/XVSCliente.ini")" = /etc/nimbrel_pyx/XVSCliente.ini ] \
  && [ "$(readlink "$MSTATE/log")" = /var/log/nimbrel_pyx ] || fail "the state folder's links: $(ls -lR "$MSTATE")"

# The unit after a first install: disabled (no wants link) and known to deb-systemd-helper, whose state lies
# under DPKG_ROOT too; an upgrade keeps the administrator's choice, enabled (systemctl --root, offline) or
# disabled again.
WANTS="$MS/etc/systemd/system/multi-user.target.wants/NIMBREL_PYX.service"
HELPER_STATE="$MS/var/lib/systemd/deb-systemd-helper-enabled/NIMBREL_PYX.service.dsh-also"
unit_state() {  # "enabled" or "disabled", as deb-systemd-helper reads the links it recorded
  DPKG_ROOT="$MS" DPKG_MAINTSCRIPT_PACKAGE=nimbrel-pyx deb-systemd-helper was-enabled NIMBREL_PYX.service 2>&1 || true
}
expect_unit() {  # expect_unit enabled|disabled WHEN
  [ "$(unit_state)" = "$1" ] || fail "the helper reads the unit as $(unit_state) $2"
  if [ "$1" = enabled ]; then
    [ "$(readlink "$WANTS")" = /lib/systemd/system/NIMBREL_PYX.service ] || fail "no wants link $2"
  else
    [ -e "$WANTS" ] || [ -L "$WANTS" ] && fail "a wants link $2: $(readlink "$WANTS")"
  fi
  grep -qxF /etc/systemd/system/multi-user.target.wants/NIMBREL_PYX.service "$HELPER_STATE" \
    || fail "the helper's state does not record the unit's link $2"
}
expect_unit disabled "after a first install"
maint postinst configure 1.0.0.0-1
expect_unit disabled "after an upgrade of a disabled unit"
systemctl --root="$MS" enable NIMBREL_PYX.service > /dev/null 2>&1 || fail "systemctl --root could not enable the unit"
maint postinst configure 1.0.0.0-1
expect_unit enabled "after an upgrade of an enabled unit"
systemctl --root="$MS" disable NIMBREL_PYX.service > /dev/null 2>&1 || fail "systemctl --root could not disable the unit"
maint postinst configure 1.0.0.0-1
expect_unit disabled "after an upgrade of a unit disabled again"

# Once the unit has started, the service's user owns the state folder (systemd hands it over) and may put
# links to folders and files of root's in place of what lies there. An upgrade's postinst changes no owner or
# mode there and follows no link: a link where a folder of the layout belongs is replaced by a folder, a link
# where a link belongs is kept, and each target is left as it was.
chown -hR 65534:65534 "$MSTATE"
n=0
for place in product product/Orvane product/Orvane/ServidorApl log Vidazori.ini; do
  n=$((n + 1))
  target="$OUT/root-target-$n"
  rm -rf "$target"; mkdir -m 0700 "$target"; echo root > "$target/file"; chmod 0600 "$target/file"
  before="$(owner "$target") $(owner "$target/file")"
  rm -rf "${MSTATE:?}/$place"; ln -s "$target" "$MSTATE/$place"
  maint postinst configure 1.0.0.0-1
  [ "$(owner "$target") $(owner "$target/file")" = "$before" ] \
    || fail "an upgrade changed $place's target, a folder of root's: $before -> $(owner "$target") $(owner "$target/file")"
  [ "$(ls -A "$target")" = file ] || fail "an upgrade wrote into $place's target: $(ls -A "$target")"
  case "$place" in
    product*)
      [ -d "$MSTATE/$place" ] && [ ! -L "$MSTATE/$place" ] || fail "the link $place was not replaced by a folder"
      grep -q "$place was a link" "$OUT/maint.err" || fail "postinst did not say that $place was a link: $(cat "$OUT/maint.err")"
      [ -L "$MSTATE/product/Orvane/ServidorApl/XVSCliente.ini" ] || fail "the client settings' link is missing after $place" ;;
    *) [ "$(readlink "$MSTATE/$place")" = "$target" ] || fail "the link $place was not kept" ;;
  esac
  [ "$(owner "$MSTATE")" = "65534:65534 750" ] || fail "an upgrade changed the state folder: $(owner "$MSTATE")"
done
# A purge removes the state folder and the links in it, not their targets, and the unit's links and state.
ln -sfn "$OUT/root-target-1" "$MSTATE/product"
systemctl --root="$MS" enable NIMBREL_PYX.service > /dev/null 2>&1 || fail "systemctl --root could not enable the unit"
maint postrm purge
[ -e "$MSTATE" ] && fail "a purge left /var/lib/nimbrel_pyx"
[ -e "$HELPER_STATE" ] || [ -L "$WANTS" ] && fail "a purge left the unit's link or the helper's state"
[ -f "$OUT/root-target-1/file" ] || fail "a purge removed a link's target"
[ -s "$FAKE/host.log" ] && fail "the maintainer scripts called on the host under DPKG_ROOT: $(cat "$FAKE/host.log")"
echo "maintainer scripts: no owner changed and no link followed in the service's folders"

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
for line in 'StateDirectory=nimbrel_pyx nimbrel_pyx/product nimbrel_pyx/product/Orvane nimbrel_pyx/product/Orvane/ServidorApl' \
            LogsDirectory=nimbrel_pyx ConfigurationDirectory=nimbrel_pyx User=nimbrel_pyx; do
  grep -qxF "$line" "$UNIT" || fail "the unit lacks $line"
done
grep -q 'chown' "$UNIT" && fail "the unit hands its folders over with chown"

# The logrotate file, on a log folder of the test's own that uid 65534 owns as the service's user owns its
# own, with a state that says logrotate has seen each file before: a daily run removes the daily files and
# error dumps left unwritten for 30 days, and keeps younger ones, the audit spool and the unsent audit
# records whatever their age; it makes no file.
# logrotate stats the files as that user, so the folder must be one it reaches wherever the build lies.
LR="$(unprivileged_folder "$OUT/logrotate")"
mkdir -p "$LR/log"
for f in NIMBREL_PYX_01112026.log3 Erro-DAO-Save-TBL_FUNCIONARIO-01112026-101010.err audit-spool.jsonl \
         audit-unsent-20261101101010.jsonl NIMBREL_PYX_17122026.log3 Erro-DAO-Save-TBL_FUNCIONARIO-17122026-101010.err; do
  echo "$f" > "$LR/log/$f"
done
touch -d '40 days ago' "$LR/log/NIMBREL_PYX_01112026.log3" "$LR/log/Erro-DAO-Save-TBL_FUNCIONARIO-01112026-101010.err" \
  "$LR/log/audit-spool.jsonl" "$LR/log/audit-unsent-20261101101010.jsonl"
touch -d '29 days ago' "$LR/log/NIMBREL_PYX_17122026.log3" "$LR/log/Erro-DAO-Save-TBL_FUNCIONARIO-17122026-101010.err"
chown -R 65534:65534 "$LR/log"; chmod 750 "$LR/log"
{ echo "logrotate state -- version 2"; for f in "$LR"/log/*; do echo "\"$f\" 2020-1-1-0:0:0"; done; } > "$LR/state"
sed -e "s|/var/log/nimbrel_pyx/|$LR/log/|g" -e 's|^\([[:space:]]*su\) nimbrel_pyx nimbrel_pyx$|\1 nobody nogroup|' \
  "$WORK/etc/logrotate.d/nimbrel_pyx" > "$LR/conf"
grep -q 'su nobody nogroup' "$LR/conf" || fail "the logrotate file does not work as the service's user"
logrotate -s "$LR/state" "$LR/conf" > "$LR/out" 2>&1 || { cat "$LR/out"; fail "logrotate refused the package's file"; }
[ "$(LC_ALL=C ls "$LR/log" | tr '\n' ' ')" = "Erro-DAO-Save-TBL_FUNCIONARIO-17122026-101010.err NIMBREL_PYX_17122026.log3 audit-spool.jsonl audit-unsent-20261101101010.jsonl " ] \
  || fail "logrotate left $(LC_ALL=C ls "$LR/log" | tr '\n' ' ')"
[ "$(cat "$LR/log/audit-spool.jsonl")" = audit-spool.jsonl ] || fail "logrotate changed the audit spool"
echo "logrotate: what grows removed after 30 days, the audit files kept"

# The installed program set up as docs/service.md's first install says, serving as uid 65534 from the layout
# the package gives the service: the state folder's links to the settings of the unpacked /etc/nimbrel_pyx,
# the shipped Vidazori.ini with its port (and this test's peers' ports) changed, a database made by the
# installed db/create.sh without --demo. Without DatabaseAdminPassword the start's check and the login say
# so, naming the file the administrator edits; with it, the first administrator that the installed
# service.md's statement makes logs in through the installed token.sh, and the API page is served.
STATE="$WORK/var/lib/nimbrel_pyx"; ETC="$WORK/etc/nimbrel_pyx"
mkdir -p "$STATE/log" "$STATE/product/Orvane/ServidorApl"
ln -s "$ETC/Vidazori.ini" "$STATE/Vidazori.ini"
ln -s "$ETC/XVSCliente.ini" "$STATE/product/Orvane/ServidorApl/XVSCliente.ini"
[ "$(grep -v '^;' "$ETC/Vidazori.ini" | grep -m1 '=')" = DatabaseAdminPassword= ] \
  || fail "the settings' template does not name DatabaseAdminPassword first"
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sed -i "s|^port=.*|port=$PORT|" "$ETC/Vidazori.ini"
printf 'LogServicePort=9\nHubPort=9\n' >> "$ETC/Vidazori.ini"
FB="$NIMBREL_TEST_FB_HOST/$NIMBREL_TEST_FB_PORT"
DB="$WORK/nimbrel_package.fdb"
"$WORK/usr/share/nimbrel_pyx/db/create.sh" "$DB" --server "$FB" --password "$NIMBREL_TEST_FB_PASSWORD" \
  || fail "the installed database scripts failed"
sql() { printf 'SET HEADING OFF;\n%s\n' "$1" | isql-fb -q -user SYSDBA -password "$NIMBREL_TEST_FB_PASSWORD" "$FB:$DB" | tr -d ' ' | grep -v '^$'; }
[ "$(sql 'SELECT COUNT(*) FROM TBL_USUARIO;')" = 0 ] || fail "a database made without --demo has users"
sed -i "s|^3=.*|3=$FB:$DB\|3|" "$ETC/XVSCliente.ini"
chown -R 65534:65534 "$STATE"
BASE="http://127.0.0.1:$PORT"
EDITED="$(readlink -f "$ETC/Vidazori.ini")"
serve() {  # the installed server as uid 65534, once it listens and has checked its database
  DISPLAY= WAYLAND_DISPLAY= "${AS[@]}" "$WORK/usr/bin/nimbrel_pyx" --console --config-dir "$STATE" \
    --product-dir "$STATE/product" > "$OUT/server.out" 2>&1 &
  PID=$!
  for _ in $(seq 1 300); do
    grep -q "Server rodando na porta $PORT" "$OUT/server.out" && grep -q '\[Tserver.CheckDatabase\]' "$OUT/server.out" && return
    kill -0 "$PID" 2> /dev/null || { cat "$OUT/server.out"; fail "the installed server stopped at start"; }
    sleep 0.1
  done
  cat "$OUT/server.out"; fail "the installed server did not start or check its database"
}
stop() { kill "$PID"; wait "$PID" || fail "the installed server exited with $?"; PID=""; }

serve
REFUSED="foi recusado pelo Firebird: defina DatabaseAdminPassword em $EDITED"
grep '\[Tserver.CheckDatabase\]' "$OUT/server.out" | grep -qF "$REFUSED" \
  || { cat "$OUT/server.out"; fail "the start did not say that the server's database login was refused"; }
CODE=$(curl -s -o "$OUT/login" -w '%{http_code}' -u "ADMIN:$(bash "$WORK/usr/share/nimbrel_pyx/token.sh" --encode x)" \
  "$BASE/api/v1/nimbrel/auth")
[ "$CODE" = 400 ] && grep -qF "$REFUSED" "$OUT/login" || fail "the login without DatabaseAdminPassword answered $CODE: $(cat "$OUT/login")"
stop

# The first administrator, by the statement of the installed service.md with its values filled in; run
# twice, it leaves one user. Its password is kept in the product's stored form.
ADMIN_PASSWORD='Primeira-senha-ç9'
sed -n '/^    ISC_USER=SYSDBA /,/^    SQL$/p' "$WORK/usr/share/doc/nimbrel-pyx/service.md" | sed 's/^    //' \
  | sed -e "s|'the SYSDBA password'|'$NIMBREL_TEST_FB_PASSWORD'|" -e "s|'HOST/PORT:PATH'|'$FB:$DB'|" \
        -e "s|'the new password'|'$ADMIN_PASSWORD'|" > "$OUT/first-administrator.sh"
grep -qF "$ADMIN_PASSWORD" "$OUT/first-administrator.sh" || fail "service.md shows no first administrator's statement"
bash "$OUT/first-administrator.sh" && bash "$OUT/first-administrator.sh" || fail "the first administrator's statement failed"
STORED=$(python3 -c 'import sys; print(sys.argv[1].encode("latin-1").hex().upper()[::-1])' "$ADMIN_PASSWORD")
[ "$(sql "SELECT LOGIN || ':' || SENHA || ':' || ADM || ':' || USU_DESABILITADO FROM TBL_USUARIO;")" = "ADMIN:$STORED:1:0" ] \
  || fail "the first administrator's row: $(sql 'SELECT LOGIN, SENHA, ADM, USU_DESABILITADO FROM TBL_USUARIO;')"
# The test server may know the login's database user from other databases already, so its first login
# here would not grant it the application's role: granted here, as that first login does.
echo "GRANT SUBADMIN TO S3ADMIN; COMMIT;" | isql-fb -q -user SYSDBA -password "$NIMBREL_TEST_FB_PASSWORD" "$FB:$DB" > /dev/null \
  || fail "the role could not be granted"

sed -i "s|^DatabaseAdminPassword=$|DatabaseAdminPassword=$NIMBREL_TEST_FB_PASSWORD|" "$ETC/Vidazori.ini"
serve
grep -q '\[Tserver.CheckDatabase\].*: conectado\.' "$OUT/server.out" || { cat "$OUT/server.out"; fail "the start did not reach the database"; }
TOKEN=$(printf '%s\n' "$ADMIN_PASSWORD" | bash "$WORK/usr/share/nimbrel_pyx/token.sh" "$BASE" ADMIN) \
  || { tail -20 "$OUT/server.out"; fail "the first administrator's login failed"; }
CODE=$(curl -s -o "$OUT/list" -w '%{http_code}' -H "Authorization: Bearer $TOKEN" "$BASE/api/v2/nimbrel/pyx/tbl_funcionario")
[ "$CODE" = 200 ] && grep -q '"status":true' "$OUT/list" || fail "the list answered $CODE: $(head -c 300 "$OUT/list")"
if [ -f "$SWAGGER" ]; then
  CODE=$(curl -s -o /dev/null -w '%{http_code}' "$BASE/swagger/doc/ui/swagger-ui-bundle.js")
  [ "$CODE" = 200 ] || fail "the installed API page's files answered $CODE"
fi
stop
echo "the installed program served a new database as uid 65534 as service.md sets it up: the refused server login said so; the first administrator's login, a list and the API page answered"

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
