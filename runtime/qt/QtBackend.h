#pragma once

#include "QtApplication.h"
#include "QtOptions.h"
#include "QtRuntime.h"
#include "Translation.h"
#include "runtime/CommandLine.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rt::qt {

// What the start sequence (runtime/Startup.h) asks of the Qt backend.
class QtBackend {
public:
    using Runtime = QtRuntime;

    // Qt takes its own options out of argv when the application is made.
    QtBackend(int &argc, char **argv) : m_argc(argc), m_argv(argv) { Translation::load(); }

    std::span<const ToolkitOption> toolkitOptions() const { return qtOptions; }
    std::vector<std::string> arguments() const { return {m_argv + std::min(m_argc, 1), m_argv + m_argc}; }
    void openConsole() {}
    void openDisplay(const CommandLine &commandLine) { m_application.emplace(m_argc, m_argv, commandLine); }
    void makeRuntime(std::optional<QtRuntime> &runtime) { runtime.emplace(); }
    // No window to own a message box, or one at a scale nobody can read:
    // the error line is all there is.
    void showStartFailure(const std::string &) {}

private:
    int &m_argc;
    char **m_argv;
    std::optional<QtApplication> m_application;
};

} // namespace rt::qt
