#!/usr/bin/env bash
# Installs what the tests need, builds everything, starts a Firebird 3 server for the tests and runs
# every test; the server is stopped again at the end.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
build ON KEEP
install_swagger_validator
install_api_linter
install_client_generator
STATE="$BUILD_DIR/firebird-test"
eval "$(bash "$ROOT/scripts/firebird-test.sh" start "$STATE")"
trap 'bash "$ROOT/scripts/firebird-test.sh" stop "$STATE"' EXIT
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600
