// TRadOzarMath: rounding without the floating-point noise of the scaled value, range tests, and the
// decomposition of an integer into powers of a base.
#pragma once

#include "RadOzar/CollectionsClass.h"

#include <cstdint>
#include <memory>

class TRadOzarMath {
public:
    // Value rounded to Decimals places, halves away from zero: the scaled value Value x 10^Decimals is first
    // written with Decimals decimals and at most Precision significant digits (1.235 x 100, held as
    // 123.4999..., is read as 123.50), then its whole part is kept and the fraction decides (with Truncate
    // the fraction counts as 0). NaN counts as 0; infinities stay as they are.
    static double ExRound(double Value, int Precision, int Decimals, bool Truncate = false);
    // AFrom <= AValue <= ATo.
    static bool InRange(int32_t AValue, int32_t AFrom, int32_t ATo) { return AFrom <= AValue && AValue <= ATo; }
    // The powers of ABase that make up AValue, each power -> its exponent (base 2: the set bits, 13 gives
    // 8 -> 3, 4 -> 2, 1 -> 0), largest first; empty for 0 or less. A power met twice (a digit above 1 in that
    // base, as 20 in base 10) raises "Duplicates not allowed"; a base below 2 raises too.
    static std::unique_ptr<TExDictOf<int32_t, int32_t>> TabuaLogN(int32_t AValue, int32_t ABase);
    static std::unique_ptr<TExDictOf<int32_t, int32_t>> TabuaLogN2(int32_t AValue) { return TabuaLogN(AValue, 2); }
    static std::unique_ptr<TExDictOf<int32_t, int32_t>> TabuaLogN10(int32_t AValue) { return TabuaLogN(AValue, 10); }
};
