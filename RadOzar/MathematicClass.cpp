#include "RadOzar/MathematicClass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// x written with Decimals decimals after at most Precision significant digits, halves of the last kept
// digit away from zero, and read back: the scaled value's digits as the fixed-point text shows them.
double FixedDigits(double x, int precision, int decimals) {
    precision = std::clamp(precision, 1, 18);
    char buf[64];
    // The first `precision` significant digits, correctly rounded: d.ddd...e±x.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, x);
    std::string text(buf);
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    const size_t e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    // Digits before the decimal point: exponent + 1; those after it that are kept: decimals.
    const long keep = static_cast<long>(exponent) + 1 + decimals;
    if (keep < static_cast<long>(digits.size())) {
        if (keep < 0) return 0;
        bool up = digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(keep));
        for (long i = keep - 1; up && i >= 0; --i) {
            if (digits[static_cast<size_t>(i)] == '9') {
                digits[static_cast<size_t>(i)] = '0';
            } else {
                ++digits[static_cast<size_t>(i)];
                up = false;
            }
        }
        // The last kept digit's place stays where it was, a carry adding a digit in front.
        const int scale = exponent + 1 - static_cast<int>(keep);
        if (up) digits.insert(digits.begin(), '1');
        if (digits.empty()) return 0;
        const std::string number = (negative ? "-" : "") + digits + "e" + std::to_string(scale);
        return std::strtod(number.c_str(), nullptr);
    }
    return std::strtod(buf, nullptr);
}

}  // namespace

double TRadOzarMath::ExRound(double Value, int Precision, int Decimals, bool Truncate) {
    if (std::isnan(Value)) Value = 0;
    if (std::isinf(Value)) return Value;
    const double f = std::pow(10.0, Decimals);
    const double b = FixedDigits(Value * f, Precision, Decimals);
    double w = std::trunc(b);
    const double r = Truncate ? 0 : b - w;
    if (r >= 0.5) w += 1;
    else if (r <= -0.5) w -= 1;
    return w / f;
}

std::unique_ptr<TExDictOf<int32_t, int32_t>> TRadOzarMath::TabuaLogN(int32_t AValue, int32_t ABase) {
    if (ABase < 2) throw std::invalid_argument("TabuaLogN: the base must be 2 or more");
    auto table = std::make_unique<TExDictOf<int32_t, int32_t>>();
    int64_t value = AValue;
    while (value > 0) {
        // The largest power of the base not above the value, by integers.
        int64_t power = 1;
        int32_t exponent = 0;
        while (power * ABase <= value) {
            power *= ABase;
            ++exponent;
        }
        if (!table->Info().emplace(static_cast<int32_t>(power), exponent).second)
            throw std::runtime_error("Duplicates not allowed");
        value -= power;
    }
    return table;
}
