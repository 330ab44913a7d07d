// The one "no value" marker of the program: the integer -987654321 stands for a value that is not there.
// JSON writes it as null where it stands as a number; statement text turns it into NULL where it stands
// outside quoted literals. Every other place names these two constants.
#pragma once

#include <cstdint>

inline constexpr int32_t kNoValue = -987654321;
inline constexpr const char* kNoValueText = "-987654321";
