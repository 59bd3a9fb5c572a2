#pragma once

// The pure parts of the runtime's arithmetic, shared by every backend.

#include <cstdint>
#include <string>

namespace rt {

// A whole value gives its plain digits ("15", "3120", "-45"); any other gives the
// shortest decimal that reads back as the same single-precision value, in
// fixed notation with a point whatever the locale ("13.333333" for 1440/108).
std::string numberText(float value);
std::string numberText(std::int32_t value);

// Throws ArithmeticError for 0/0, x/0, NaN, infinities and results outside
// the 32-bit range; otherwise rounds to the nearest, ties to even.
std::int32_t wholeQuotient(long double numerator, long double denominator);

} // namespace rt
