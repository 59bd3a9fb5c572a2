#pragma once

#include "runtime/CommandLine.h"

#include <QApplication>

#include <memory>

namespace rt::qt {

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

} // namespace rt::qt
