#include "Arithmetic.h"

#include "Errors.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace rt {

std::string numberText(float value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0.0f)
        return "0"; // also for -0, which no user wants to read
    // Fixed notation keeps whole numbers as plain digits (no "1e+10") and
    // gives the shortest round-trip digits otherwise. The longest fixed float
    // text, the smallest denormal, is under 60 characters.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed);
    return std::string(buffer.data(), result.ptr);
}

std::string numberText(std::int32_t value)
{
    return std::to_string(value);
}

std::int32_t wholeQuotient(long double numerator, long double denominator)
{
    if (denominator == 0.0L) {
        if (numerator == 0.0L || std::isnan(numerator))
            throw ArithmeticError("Invalid operation: 0 / 0");
        throw ArithmeticError("Division by zero");
    }
    const long double quotient = numerator / denominator;
    if (std::isnan(quotient))
        throw ArithmeticError("Invalid operation in division");
    // nearbyint rounds ties to even in the default rounding mode.
    const long double rounded = std::nearbyint(quotient);
    if (!(rounded >= std::numeric_limits<std::int32_t>::min()
          && rounded <= std::numeric_limits<std::int32_t>::max()))
        throw ArithmeticError("Overflow");
    return static_cast<std::int32_t>(rounded);
}

} // namespace rt
