# Sourced by the test scripts that run the server as an unprivileged user (uid 65534, outside every group):
# AS is the command prefix that runs as that user (without the test server's Firebird variables), and unprivileged_folder FOLDER prints a folder for the
# test's files that the user reaches: FOLDER (made anew, mode 0755) when it does, else a temporary folder
# (FOLDER removed). The caller removes what it prints.
# The test server's Firebird root and lock folder (FIREBIRD, FIREBIRD_LOCK) lie under the build folder, which
# that user may not reach: the client library would fail on them before any connection, so the user gets the
# package's root (a remote connection needs nothing else) and the server names its own lock folder.
AS=(env -u FIREBIRD -u FIREBIRD_LOCK setpriv --reuid=65534 --regid=65534 --clear-groups)

unprivileged_folder() {
  local folder="$1"
  rm -rf "$folder"; mkdir -p "$folder"; chmod 755 "$folder"
  if ! "${AS[@]}" test -x "$folder"; then
    rm -rf "$folder"
    folder="$(mktemp -d /tmp/nimbrel-unprivileged.XXXXXX)"
    chmod 755 "$folder"
  fi
  echo "$folder"
}
