#pragma once

#include "QtRuntime.h"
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
    QtApplication(int &argc, char **argv);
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
    QtApplication application(argc, argv);
    std::optional<QtRuntime> runtime;
    try {
        runtime.emplace();
    } catch (const RuntimeError &error) {
        // No window to own a message box, or one at a scale nobody can read.
        CommonRuntime::writeErrorLine(error.what());
        return 1;
    }
    return execute<Form>(*runtime);
}

} // namespace rt
