# Shared steps of the build, run and test scripts (sourced, not run).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# Debian 12 packages the program needs to build, run and test.
PACKAGES=(
  build-essential cmake pkg-config
  libcpp-httplib-dev nlohmann-json3-dev libjwt-dev libssl-dev libpcre2-dev zlib1g-dev libcurl4-openssl-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
  libgtest-dev libbenchmark-dev wrk curl libzip-dev clang libclang-rt-14-dev lld
  qtbase5-dev libqt5websockets5-dev libpoppler-qt5-dev libxlsxwriter-dev xvfb
  lintian systemd logrotate
)

# install_packages [EXTRA...]: PACKAGES and the extra packages a script needs besides them.
install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y "${missing[@]}"
  fi
}

# Swagger UI for the API page, from the npm registry, served from disk by the server.
install_swagger_ui() {
  local dir="$BUILD_DIR/swagger-ui"
  [ -f "$dir/node_modules/swagger-ui-dist/swagger-ui-bundle.js" ] && return 0
  if ! command -v npm >/dev/null 2>&1; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y npm
  fi
  mkdir -p "$dir"
  npm install --prefix "$dir" --no-audit --no-fund --loglevel=error swagger-ui-dist@5 \
    || echo "warning: swagger-ui-dist could not be installed; the API page will lack its files"
}

# A tool that one of the API document's tests runs, from the npm registry, into the build folder:
# install_npm_test_tool FOLDER COMMAND PACKAGES WHAT (PACKAGES: one or more, separated by spaces). Without npm,
# or when the install fails, the test says that it is skipped.
install_npm_test_tool() {
  local dir="$BUILD_DIR/$1" command="$2" package="$3" what="$4"
  [ -x "$dir/node_modules/.bin/$command" ] && return 0
  if ! command -v npm >/dev/null 2>&1; then
    echo "warning: npm is not available; the API document's $what test will be skipped"
    return 0
  fi
  mkdir -p "$dir"
  # shellcheck disable=SC2086 # the packages, one word each
  npm install --prefix "$dir" --no-audit --no-fund --loglevel=error $package \
    || echo "warning: $package could not be installed; the API document's $what test will be skipped"
}

# The Swagger validator, and the linters whose rules the document must pass.
install_swagger_validator() { install_npm_test_tool swagger-cli swagger-cli @apidevtools/swagger-cli@4 validation; }
install_api_linter() {
  install_npm_test_tool spectral spectral @stoplight/spectral-cli@6 lint
  install_npm_test_tool redocly redocly @redocly/cli@2 "Redocly lint"
}
# A client generator (TypeScript, for the fetch API) and the compiler whose transpiler runs its output.
install_client_generator() {
  install_npm_test_tool client-gen openapi "openapi-typescript-codegen@0.29 typescript@5" "generated client"
}

# Sets CHILDREN_CPU_MS to the CPU time (user + sys, milliseconds) of this shell's finished child processes and
# theirs. Run in the shell itself, not in a command substitution (a subshell counts only its own children).
children_cpu_ms() {
  times > "$BUILD_DIR/.times"  # second line: the children's user and sys, "XmY.YYYs XmY.YYYs"
  CHILDREN_CPU_MS=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] }
                                  printf "%d\n", t * 1000 }' "$BUILD_DIR/.times")
  rm -f "$BUILD_DIR/.times"
}

# build TESTS BENCH: ON turns the tests or the benchmarks on; KEEP leaves the folder's earlier choice
# (OFF in a new folder), so running the server does not drop the test targets of a test build.
# Prints the build step's cost: the CPU seconds (user + sys) of the configure and build commands and of every
# process they ran (compilers, linkers, the fuzz targets' own build), and its wall time.
build() {
  local tests="${1:-OFF}" bench="${2:-OFF}" cache="$BUILD_DIR/CMakeCache.txt" jobs cpu_before start
  if [ "$tests" = KEEP ]; then tests=$(sed -n 's/^NIMBREL_BUILD_TESTS:BOOL=//p' "$cache" 2>/dev/null || true); fi
  if [ "$bench" = KEEP ]; then bench=$(sed -n 's/^NIMBREL_BUILD_BENCH:BOOL=//p' "$cache" 2>/dev/null || true); fi
  tests="${tests:-OFF}"; bench="${bench:-OFF}"
  mkdir -p "$BUILD_DIR"
  install_swagger_ui
  jobs="$(nproc)"
  children_cpu_ms
  cpu_before=$CHILDREN_CPU_MS
  start=$(date +%s)
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNIMBREL_BUILD_TESTS="$tests" -DNIMBREL_BUILD_BENCH="$bench"
  cmake --build "$BUILD_DIR" -j "$jobs"
  children_cpu_ms
  local cpu=$((CHILDREN_CPU_MS - cpu_before))
  printf 'Build step: %d.%03d CPU seconds (user+sys), %d s wall, %s jobs\n' $((cpu / 1000)) $((cpu % 1000)) \
    $(( $(date +%s) - start )) "$jobs"
}
