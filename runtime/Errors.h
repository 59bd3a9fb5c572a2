#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace rt {

// A control's name as error messages quote it. Built by appending: GCC 12 at
// -O3 warns falsely (-Wrestrict) about "'" + std::string(...) + "'".
inline std::string quoted(std::string_view name)
{
    std::string text(1, '\'');
    text.append(name).push_back('\'');
    return text;
}

// A failed runtime operation. It abandons the running handler and every
// handler that called it; only the runtime's event dispatch catches it.
class RuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A division whose result is no 32-bit whole number: invalid operation,
// division by zero or overflow.
class ArithmeticError : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
};

// Thrown by End: unwinds the running handlers so the runtime can stop the
// program at once with status 0. Not an error, so not a RuntimeError.
struct EndRequest {};

} // namespace rt
