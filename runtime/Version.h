#pragma once

#include <string_view>

namespace rt {

// The version CMake was given, as --version and the report's header say it.
std::string_view programVersion();

} // namespace rt
