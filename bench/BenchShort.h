// The short form of the benchmarks: with BENCH_SHORT set (to anything but "0") a benchmark runs once with
// small sizes, checks every answer as its full form does, prints its figures and enforces none of its goals of
// time or memory. The test run runs every benchmark so. A size given explicitly (its environment variable or
// argument) wins over either form's default.
#pragma once

#include <cstdlib>
#include <cstring>

namespace bench {

inline bool Short() {
    const char* v = std::getenv("BENCH_SHORT");
    return v && *v && std::strcmp(v, "0") != 0;
}

// The default of a size: the full form's or the short form's.
inline int Sized(int full, int shortForm) { return Short() ? shortForm : full; }

// A size read from the environment variable `name`, or its default in the running form.
inline int EnvSized(const char* name, int full, int shortForm) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : Sized(full, shortForm);
}

// How a goal's outcome is reported: in the short form it is not enforced.
inline const char* GoalOutcome(bool met) {
    if (Short()) return met ? "met; not enforced in the short form" : "missed; not enforced in the short form";
    return met ? "met" : "missed";
}

}  // namespace bench
