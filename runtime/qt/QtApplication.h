#pragma once

#include "QtOptions.h"
#include "QtRuntime.h"
#include "runtime/CommandLine.h"
#include "runtime/Errors.h"

#include <QApplication>

#include <memory>
#include <optional>

namespace rt {

// The process around the runtime. Before Qt starts it makes sure a display
// can be opened (Qt would abort with a core file otherwise) and switches off
// Qt's own high-DPI scaling, so that pixels are device pixels and twips per
// pixel follow the logical DPI alone.
class QtApplication {
public:
    // The toolkit options of the command line count as Qt counts them: a
    // -platform or -display given there is the one the display check tries.
    QtApplication(int &argc, char **argv, const CommandLine &commandLine = {});
    ~QtApplication();

    QtApplication(const QtApplication &) = delete;
    QtApplication &operator=(const QtApplication &) = delete;

    // Sets the environment Qt reads at start-up; for tests that make their
    // own QApplication.
    static void configureEnvironment();

private:
    std::unique_ptr<QApplication> m_application;
};

// The entry point: the one window is the start-up object. The runtime makes
// it, binds its handlers, raises its load event and runs until it ends.
template <class Form> int start(int argc, char *argv[])
{
    const CommandLine commandLine = parseCommandLine(argc, argv, qtOptions);
    const bool print = commandLine.action == CommandLine::Action::Print;
    if (commandLine.action != CommandLine::Action::Show && !print)
        return answer(commandLine, qtOptions); // no display needed
    QtApplication application(argc, argv, commandLine);
    std::optional<QtRuntime> runtime;
    try {
        runtime.emplace();
    } catch (const RuntimeError &error) {
        // No window to own a message box, or one at a scale nobody can read.
        CommonRuntime::writeErrorLine(error.what());
        return 1;
    }
    if (print)
        runtime->showError = nullptr; // the error line alone: nothing is ever shown
    return execute<Form>(*runtime, print);
}

} // namespace rt
