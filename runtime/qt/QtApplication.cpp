#include "QtApplication.h"

#include "Trace.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include <unistd.h>

namespace rt {

namespace {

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

void checkDisplay()
{
#if QT_CONFIG(xcb)
    if (!usesX11())
        return;
    const QByteArray name = qgetenv("DISPLAY");
    if (name.isEmpty())
        fail("cannot open display: DISPLAY is not set (run it in a desktop session, or under xvfb-run)");
    xcb_connection_t *connection = xcb_connect(name.constData(), nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed)
        fail("cannot open display \"" + name + "\" (is the X server running, and may this user use it?)");
#endif
}

// Qt ends the process after a fatal message with abort() and a core file; a
// lost display is no crash of ours, so say it in one line and exit 1.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg)
        fail(message.toLocal8Bit());
    // Qt exits on its own after this warning, running destructors that may
    // still want the display; end here, with the one line a user needs.
    if (message.startsWith(QLatin1String("The X11 connection broke")))
        fail("lost the display: the X server closed the connection");
    const QString line = qFormatLogMessage(type, context, message);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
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

QtApplication::QtApplication(int &argc, char **argv)
{
    trace::mark("main");
    checkDisplay();
    configureEnvironment();
    qInstallMessageHandler(messageHandler);
    const trace::Span span("qapplication");
    m_application = std::make_unique<QApplication>(argc, argv);
}

QtApplication::~QtApplication() = default;

} // namespace rt
