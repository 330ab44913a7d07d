#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
build ON OFF
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600
