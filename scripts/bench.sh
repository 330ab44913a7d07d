#!/usr/bin/env bash
# Builds the benchmarks optimised, without the tests, in build-bench/ (BUILD_DIR), and runs them for their
# figures; the test run runs each once in its short form instead.
BUILD_DIR="${BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-bench}"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# nginx-light: the reference server of the pipeline benchmark; strace: its count of system calls a request.
install_packages nginx-light strace
build OFF ON
bash "$ROOT/bench/pipeline.sh" "$BUILD_DIR/bench/bench_pipeline_server"
"$BUILD_DIR/bench/bench_route_lookup"
bash "$ROOT/bench/entity.sh" "$BUILD_DIR/bench/bench_entity"
bash "$ROOT/bench/framework_dao.sh" "$BUILD_DIR/bench/bench_framework_dao"
bash "$ROOT/bench/atospessoal_servidor.sh" "$BUILD_DIR/bench/bench_atospessoal_servidor"
bash "$ROOT/bench/payroll.sh" "$BUILD_DIR/bench/bench_payroll"
bash "$ROOT/bench/infogestao.sh" "$BUILD_DIR/bench/bench_infogestao"
bash "$ROOT/bench/load.sh" "$BUILD_DIR/bench/bench_load" "$BUILD_DIR/app/nimbrel_pyx"
bash "$ROOT/bench/grants.sh" "$BUILD_DIR/bench/bench_grants" "$BUILD_DIR/app/nimbrel_pyx"
bash "$ROOT/bench/slow_peer.sh" "$BUILD_DIR/bench/bench_slow_peer"
bash "$ROOT/bench/execute.sh" "$BUILD_DIR/bench/bench_execute"
