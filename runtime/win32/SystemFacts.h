#pragma once

#include <optional>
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
    // Wine's version where Wine runs the program ("8.0"); it is then the
    // window system, on the host's display.
    static std::optional<std::string> wineVersion();
};

} // namespace rt::win32
