#pragma once

#include "QtRuntime.h"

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
    QtRuntime runtime;
    std::optional<Form> form;
    if (!runtime.dispatch([&] { form.emplace(runtime); }))
        return *runtime.exitStatus();
    return runtime.run();
}

} // namespace rt
