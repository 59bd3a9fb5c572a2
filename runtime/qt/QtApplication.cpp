#include "QtApplication.h"

#include "Trace.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include <unistd.h>

namespace rt {

namespace {

#if QT_CONFIG(xcb)
// Qt's connection while the application lives, for the message handler.
std::atomic<xcb_connection_t *> xConnection{nullptr};
#endif

// Messages Qt writes while it connects and loads its platform plugin are held
// back until it is done: if the display vanishes in those milliseconds, Qt
// warns about whatever X call failed first and then fails with a paragraph
// about plugins and reinstalling, where one line is all a user needs.
std::mutex heldMutex;
std::optional<std::vector<QByteArray>> held;

[[noreturn]] void fail(const QByteArray &line)
{
    std::fprintf(stderr, "coordboard: %s\n", line.constData());
    std::fflush(stderr);
    // No destructors: Qt may be half way through something it cannot finish.
    _exit(1);
}

bool usesX11()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return platform.startsWith("xcb");
    return qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !qEnvironmentVariableIsEmpty("DISPLAY");
}

#if QT_CONFIG(xcb)
// Returns only if the display opens.
void checkDisplay(const QByteArray &name)
{
    if (name.isEmpty())
        fail("cannot open display: DISPLAY is not set (run it in a desktop session, or under xvfb-run)");
    // A server that accepts and never answers, or a host that drops the
    // packets, would block xcb_connect for minutes with nothing said. The
    // thread left waiting goes with the process.
    auto attempt = std::async(std::launch::async, [name] {
        xcb_connection_t *connection = xcb_connect(name.constData(), nullptr);
        const bool failed = xcb_connection_has_error(connection) != 0;
        xcb_disconnect(connection);
        return failed;
    });
    if (attempt.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        fail("cannot open display \"" + name + "\": no answer from the X server within 10 s");
    if (attempt.get())
        fail("cannot open display \"" + name + "\" (is the X server running, and may this user use it?)");
}
#endif

// Qt ends the process after a fatal message with abort() and a core file; a
// lost display is no crash of ours, so say it in one line and exit 1.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
#if QT_CONFIG(xcb)
        bool starting;
        {
            const std::lock_guard lock(heldMutex);
            starting = held.has_value();
        }
        if (starting && usesX11())
            checkDisplay(qgetenv("DISPLAY")); // the likely cause, said plainly
#endif
        fail(message.toLocal8Bit());
    }
#if QT_CONFIG(xcb)
    // Once the server is gone every X call fails, and Qt may warn about one
    // of them (a shared-memory segment, say) before it notices the loss.
    xcb_connection_t *connection = xConnection.load();
    if (connection && xcb_connection_has_error(connection))
        fail("lost the display: the X server closed the connection");
#endif
    // Qt exits on its own after this warning, running destructors that may
    // still want the display; end here, with the one line a user needs.
    if (message.startsWith(QLatin1String("The X11 connection broke")))
        fail("lost the display: the X server closed the connection");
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
    if (const std::string *platform = commandLine.toolkitValue("platform"))
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*platform));
    if (const std::string *display = commandLine.toolkitValue("display"))
        qputenv("DISPLAY", QByteArray::fromStdString(*display));
#if QT_CONFIG(xcb)
    if (usesX11())
        checkDisplay(qgetenv("DISPLAY"));
#endif
    configureEnvironment();
    held.emplace();
    qInstallMessageHandler(messageHandler);
    const trace::Span span("qapplication");
    m_application = std::make_unique<QApplication>(argc, argv);
#if QT_CONFIG(xcb)
    if (const auto *x11 = m_application->nativeInterface<QNativeInterface::QX11Application>())
        xConnection = x11->connection();
#endif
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
#if QT_CONFIG(xcb)
    // Qt disconnects while the application is destroyed.
    xConnection = nullptr;
#endif
}

} // namespace rt
