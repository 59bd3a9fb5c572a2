#pragma once

#include <string>
#include <vector>

namespace rt::win32 {

// What the Windows build reads of the process and the system for the command
// line and the report's header.
class SystemFacts {
public:
    // The arguments after the program's name, in UTF-8.
    static std::vector<std::string> arguments();
    // "Windows 10.0.19045", and under Wine its version too.
    static std::string systemVersion();
};

} // namespace rt::win32
