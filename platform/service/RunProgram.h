// Runs another program, found on PATH, without a shell, and waits for it.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Where the program's standard error goes: where ours goes, nowhere, or into the output with its standard output.
enum class TProgramErrors { Inherit, Discard, IntoOutput };

// AArgs[0] is the program. Its standard output goes to AOutput when given (else where ours goes). The exit
// code; -1 when it could not be run or did not exit.
int RunProgram(const std::vector<std::string>& AArgs, std::string* AOutput = nullptr,
               TProgramErrors AErrors = TProgramErrors::Inherit);

}  // namespace platform
