#pragma once

#include "ParentConsole.h"
#include "Win32Runtime.h"
#include "runtime/CommandLine.h"

#include <windows.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rt::win32 {

// What the start sequence (runtime/Startup.h) asks of the Win32 backend.
class Win32Backend {
public:
    using Runtime = Win32Runtime;

    // The window is shown with this ShowWindow command. The program's words
    // take the user's language here, before the command line is read.
    Win32Backend(HINSTANCE instance, int showCommand);

    std::span<const ToolkitOption> toolkitOptions() const { return {}; }
    std::vector<std::string> arguments() const;
    // A program of the Windows subsystem writes to the console it was started from.
    void openConsole() { m_console.emplace(); }
    void openDisplay(const CommandLine &) {}
    void makeRuntime(std::optional<Win32Runtime> &runtime) { runtime.emplace(m_instance, m_showCommand); }
    void showStartFailure(const std::string &message);

private:
    HINSTANCE m_instance;
    int m_showCommand;
    std::optional<ParentConsole> m_console;
};

} // namespace rt::win32
