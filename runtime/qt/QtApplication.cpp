#include "QtApplication.h"

#include "DisplayCheck.h"
#include "QuietPipes.h"
#include "Trace.h"
#include "Translation.h"
#include "x11/X11.h"

#include <QByteArray>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include <unistd.h>

namespace rt::qt {

namespace {

// Messages Qt writes while it connects and loads its platform plugin are held
// back until it is done: if the display vanishes in those milliseconds, Qt
// warns about whatever X call failed first and then fails with a paragraph
// about plugins and reinstalling, where one line is all a user needs.
std::mutex heldMutex;
std::optional<std::vector<QByteArray>> held;

[[noreturn]] void fail(const QByteArray &line)
{
    // Two threads may see the display go at once (Qt's Wayland event thread
    // and the GUI thread each warn): the first says it, the other waits for
    // the end it brings.
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (said.test_and_set()) {
        for (;;)
            pause();
    }
    std::fprintf(stderr, "coordboard: %s\n", line.constData());
    std::fflush(stderr);
    // No destructors: Qt may be half way through something it cannot finish.
    _exit(1);
}

// What Qt is about to try, for the message handler's one line when Qt fails
// to start after all (a compositor or server gone in the meantime).
std::optional<DisplayCheck> displayCheck;

// Qt ends the process after a fatal message with abort() and a core file; a
// lost display is no crash of ours, so say it in one line and exit 1.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        bool starting;
        {
            const std::lock_guard lock(heldMutex);
            starting = held.has_value();
        }
        if (starting && displayCheck) {
            if (auto problem = displayCheck->problem())
                fail(*problem); // the likely cause, said plainly
        }
        // Qt's own words, up to the first line break.
        fail(message.section(QLatin1Char('\n'), 0, 0).toLocal8Bit());
    }
    // Once the server is gone every X call fails, and Qt may warn about one
    // of them (a shared-memory segment, say) before it notices the loss.
    if (x11::connectionLost())
        fail("lost the display: the X server closed the connection");
    // Qt exits on its own after this warning, running destructors that may
    // still want the display; end here, with the one line a user needs.
    if (message.startsWith(QLatin1String("The X11 connection broke")))
        fail("lost the display: the X server closed the connection");
    // Qt's Wayland plugin ends the process with status 1 right after this.
    if (message.startsWith(QLatin1String("The Wayland connection")))
        fail("lost the display: the Wayland compositor closed the connection");
    // Qt 6.8 on a compositor that sends wp_fractional_scale_v1 checks the
    // ratio it cached against the surface's preferred scale at the first
    // update, finds the one that arrived since, warns, and takes it; a bare
    // Qt window with one label does the same. The board draws at the scale
    // it measured either way (the pictures one device pixel to a pixel), so
    // the warning says nothing a user can act on.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The cached device pixel ratio value was stale")))
        return;
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    {
        const std::lock_guard lock(heldMutex);
        if (held) {
            held->push_back(line);
            return;
        }
    }
    std::fprintf(stderr, "%s\n", line.constData());
}

} // namespace

void QtApplication::configureEnvironment()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Any scale factor would make Qt's pixels differ from the screen's.
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
}

QtApplication::QtApplication(int &argc, char **argv, const CommandLine &commandLine)
{
    trace::mark("main");
    // Before any thread exists, so that every one has it: Qt's, the display
    // check's, the window manager's probe's. A display that goes away while
    // one of them writes to it is then "lost the display", as when Qt reads
    // it first; and the report written into a pipe nobody reads any longer
    // is an error line, not a silent end.
    keepBrokenPipesQuiet();
    // The check reads the display from the environment; Qt takes -display
    // over it.
    if (const std::string *display = commandLine.toolkitValue("display"))
        qputenv("DISPLAY", QByteArray::fromStdString(*display));
    displayCheck.emplace(commandLine);
    if (auto problem = displayCheck->problem())
        fail(*problem);
    // Where the check found Qt will run on X11, the window manager is asked
    // while Qt starts.
    x11::askEarly(commandLine, argc > 0 ? argv[0] : "");
    configureEnvironment();
    held.emplace();
    qInstallMessageHandler(messageHandler);
    const trace::Span span("qapplication");
    m_application = std::make_unique<QApplication>(argc, argv);
    Translation::install();
    x11::watchConnection();
    std::vector<QByteArray> lines;
    {
        const std::lock_guard lock(heldMutex);
        lines = std::move(*held);
        held.reset();
    }
    for (const QByteArray &line : lines)
        std::fprintf(stderr, "%s\n", line.constData());
}

QtApplication::~QtApplication()
{
    x11::stopWatching();
}

} // namespace rt::qt
