// What a fuzzed path calls when it reaches a function that the fuzz build leaves out (database, sockets,
// settings files): the run stops with a report, so that such a path is seen, not skipped.
#include <cstdio>
#include <cstdlib>

extern "C" void nimbrel_fuzz_unreached() {
    std::fputs("a function that the fuzz build leaves out was reached\n", stderr);
    std::abort();
}
