# The short form of the benchmarks, for the bench scripts (sourced, not run): with BENCH_SHORT set (to anything
# but 0) each benchmark runs once with small sizes, every answer still checked, no goal of time or memory
# enforced (bench/BenchShort.h is the programs' side). A size set in the environment wins over either default.

# True in the short form.
bench_short() { [ -n "${BENCH_SHORT:-}" ] && [ "$BENCH_SHORT" != 0 ]; }

# sized FULL SHORT: the default of a size in the running form.
sized() { if bench_short; then echo "$2"; else echo "$1"; fi; }
