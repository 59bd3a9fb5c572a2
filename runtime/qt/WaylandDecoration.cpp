#include "WaylandDecoration.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace rt {

bool WaylandDecoration::applies()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Showing the window here, before the load event has filled the labels,
// shows nothing yet. A Wayland surface appears only when it commits a
// buffer, and xdg-shell forbids a buffer before the client has acknowledged
// the compositor's first configure event. Qt makes the shell surface and
// the decoration synchronously in show() and commits the surface empty; it
// handles the configure, and then paints and attaches the first buffer, only
// from the event loop, which the load does not enter. So the first frame the
// compositor ever shows already holds every label the load wrote, and the
// margins are the decoration's own, not a guess.
QMargins WaylandDecoration::margins(QWidget *window)
{
    window->show();
    return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

} // namespace rt
