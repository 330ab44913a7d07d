// TLibFunctions folders and files: the executable's folder (the config folder), file sizes and new GUIDs
// for names.
#pragma once

#include <cstdint>
#include <string>

namespace TLibFunctions {
// The executable's folder (the config folder), with its trailing "/".
std::string GetExePath();
int64_t GetFileSize(const std::string& AFileName);
// A new GUID in registry form: 38 characters, braces, upper-case hexadecimal digits.
std::string NewGUID();
}  // namespace TLibFunctions
