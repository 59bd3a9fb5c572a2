#pragma once

#include "CommandLine.h"
#include "CommonRuntime.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// The program's entry point, the same on every backend: the one window is
// the start-up object. What the command line asks for is answered; for the
// window (or its report) the backend opens its display, the runtime builds
// the window hidden, makes the form, which binds its handlers, raises the
// load event and then shows the window or prints the report.
//
// A backend supplies:
//   using Runtime = ...;                   a CommonRuntime with a public showError
//   toolkitOptions()                       the toolkit's own command-line options
//   arguments()                            the arguments after the program's name
//   openConsole()                          where --help, --version and --print write
//   openDisplay(commandLine)               before the runtime is built
//   makeRuntime(std::optional<Runtime> &)  builds it; throws when it cannot
//   showStartFailure(message)              tells the user when the window cannot
//                                          even be built (the error line is written)
template <class Form, class Backend> int startProgram(Backend &backend)
{
    const std::vector<std::string> arguments = backend.arguments();
    const CommandLine commandLine = parseCommandLine(
        std::vector<std::string_view>(arguments.begin(), arguments.end()), backend.toolkitOptions());
    const bool print = commandLine.action == CommandLine::Action::Print;
    if (commandLine.action != CommandLine::Action::Show) {
        backend.openConsole();
        if (!print)
            return answer(commandLine, backend.toolkitOptions()); // no display needed
    }

    std::optional<typename Backend::Runtime> runtime;
    try {
        backend.openDisplay(commandLine);
        backend.makeRuntime(runtime);
    } catch (const std::exception &error) {
        CommonRuntime::writeErrorLine(error.what());
        if (!print)
            backend.showStartFailure(error.what());
        return 1;
    } catch (...) {
        CommonRuntime::writeErrorLine("unexpected internal error");
        return 1;
    }
    if (print)
        runtime->showError = nullptr; // the error line alone: nothing is ever shown

    std::optional<Form> form;
    if (!runtime->dispatch([&] { form.emplace(*runtime); }))
        return *runtime->exitStatus();
    return print ? runtime->print(commandLine.format) : runtime->run();
}

} // namespace rt
