// Runs a program (looked up in PATH) with its arguments as given, no shell in between: `input` is its
// whole standard input, its standard output and error are captured. A program still running after
// `seconds` is killed by its pid and reported as timed out.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct TCommandRun {
    int exitCode = -1;  // -1: it did not start, was killed or timed out
    std::string out, err;
    bool timedOut = false;
};

TCommandRun RunCommand(const std::vector<std::string>& args, const std::string& input = std::string(), int seconds = 60);

}  // namespace testing_support
