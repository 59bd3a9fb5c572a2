#include "WaylandSystem.h"

#include "runtime/Errors.h"
#include "NewWindowOutput.h"
#include "runtime/qt/QtScreen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <string>

namespace rt::qt {

namespace {

WaylandOutput outputOf(const QScreen *screen)
{
    const auto output = WaylandOutput::read(screen->name());
    if (!output)
        throw RuntimeError("The screen cannot be read: the Wayland compositor did not describe its output \""
                           + screen->name().toStdString() + "\"");
    return *output;
}

// The output a new window opens on. With one output it is that one; with
// several only the compositor knows, and it is asked (NewWindowOutput). Qt's
// primary screen is merely the first output announced.
QScreen *screenOfNewWindow()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() > 1) {
        if (const auto name = NewWindowOutput::find(std::chrono::seconds(2))) {
            for (QScreen *screen : screens)
                if (screen->name() == *name)
                    return screen;
        }
        throw RuntimeError("The screen cannot be read: the Wayland compositor did not say which of its "
                           + std::to_string(screens.size()) + " outputs a new window opens on");
    }
    return qtscreen::primary();
}

// A compositor that keeps the window maximized or full-screen (a kiosk's
// does) sizes it itself: whatever size the client draws, its next configure
// gives it the compositor's size back.
bool sizedByCompositor(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle && (handle->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

} // namespace

// The output and its scale are taken once, when the program starts, as on
// every system: the output the window opens on.
WaylandSystem::WaylandSystem() : m_screen(screenOfNewWindow()), m_output(outputOf(m_screen)) {}

// Qt's logical DPI is the DPI of one logical pixel of the output.
WindowSystem::DotsPerInch WaylandSystem::dotsPerInch()
{
    const std::string source = qtscreen::dpiSource(m_screen->logicalDotsPerInchY());
    return {m_screen->logicalDotsPerInchX() * m_output.scale, m_screen->logicalDotsPerInchY() * m_output.scale,
            source.empty() ? "Qt's default for a Wayland output, which tells no DPI" : source};
}

std::string WaylandSystem::scaleSource()
{
    return m_output.scaleSource;
}

// Qt's pixel is the output's logical pixel: at a fractional scale Qt 6.4
// draws at the next whole scale and the compositor shrinks the buffer to
// fit, so that each of Qt's pixels still covers the true scale's share of
// device pixels, resampled.
double WaylandSystem::devicePixelsPerPixel()
{
    return m_output.scale;
}

// The mode of the output the numbers belong to, asked afresh: its device
// pixels, whatever the layout. Where it lies in the compositor's layout is
// in logical pixels of another space, and no place is given.
WindowSystem::Monitor WaylandSystem::monitor(bool)
{
    const WaylandOutput output = outputOf(m_screen);
    return {QRect(QPoint(), output.mode), false, output.name.toStdString(),
            QGuiApplication::screens().size() > 1 ? "the output a new window opens on, as the compositor showed"
                                                  : "the only output",
            QSizeF(output.millimetres)};
}

std::string WaylandSystem::smallestSource()
{
    return "Qt's least, one pixel of its own: xdg-shell lets the client choose its size";
}

// Drawn for that output from the first frame: Qt takes the buffer scale of
// the screen the window is on when it is made, and would otherwise make it
// for its primary screen and draw again, at another scale, once the
// compositor has put it on another output.
void WaylandSystem::windowMade(QWidget *window)
{
    window->setScreen(m_screen);
}

// A client cannot ask a Wayland compositor who it is.
PlatformFacts::Manager WaylandSystem::manager()
{
    return {PlatformFacts::Manager::Kind::Unnamed, {}, "compositor"};
}

// Showing the window here, before the load event has filled the labels,
// shows nothing yet. A Wayland surface appears only when it commits a
// buffer, and xdg-shell forbids a buffer before the client has acknowledged
// the compositor's first configure event. Qt makes the shell surface in
// show() and commits it empty. Where the compositor offers to draw frames
// (xdg-decoration), Qt leaves the choice to it and makes its own decoration
// only once the compositor's configure says client-side: those events are
// handled here, with the window's painting held off until the load has
// ended (loadEnded()), so that the first buffer is still painted from the
// event loop after the load has written every label. Where the compositor
// chose to draw the frame itself, its size is nowhere to be read: the frame
// is unknown, and the board says so rather than show a size without it.
Frame WaylandSystem::learnFrame(QWidget *window)
{
    const QSize client = window->size();
    if (!window->isVisible()) {
        window->setUpdatesEnabled(false);
        window->show();
    }
    QWindow *handle = window->windowHandle();
    if (handle && m_output.decoratesWindows && !(window->windowFlags() & Qt::FramelessWindowHint)) {
        QElapsedTimer waited;
        waited.start();
        while (!handle->isExposed() && waited.elapsed() < configureTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 10);
        if (!handle->isExposed())
            throw RuntimeError("The window's frame cannot be read: the Wayland compositor did not configure "
                               "the window within " + std::to_string(configureTimeoutMs / 1000) + " s");
        if (qtscreen::frame(window).isNull())
            return Frame::drawnBySystem();
        // A decoration made after the window was shown takes its room from
        // the client: the client gets its size back, unless the compositor
        // has given the window a size of its own.
        if (!sizedByCompositor(window))
            window->resize(client);
    }
    const QMargins frame = qtscreen::frame(window);
    return Frame::known(frame, frame.isNull() ? "none: the compositor shows the window without one"
                                              : "drawn by Qt's Wayland plugin, its decoration's margins");
}

// The load has written every label: the window may paint (see learnFrame()).
void WaylandSystem::loadEnded(QWidget *window)
{
    window->setUpdatesEnabled(true);
}

// The configure events that showed the window (learnFrame()) also said whether
// the compositor keeps its size: then any other size asked for lasts only
// until its next configure, and what it keeps is the size it gave.
QSize WaylandSystem::keptClientSize(QWidget *window, QSize requested)
{
    if (sizedByCompositor(window))
        return window->size();
    return WindowSystem::keptClientSize(window, requested);
}

} // namespace rt::qt
