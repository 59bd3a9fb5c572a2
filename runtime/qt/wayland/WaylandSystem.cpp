#include "WaylandSystem.h"

#include "runtime/qt/QtScreen.h"

#include <QWidget>

namespace rt::qt {

WindowSystem::DotsPerInch WaylandSystem::dotsPerInch()
{
    return qtscreen::dotsPerInch();
}

double WaylandSystem::devicePixelsPerPixel()
{
    return qtscreen::devicePixelsPerPixel();
}

QSize WaylandSystem::screenPixels()
{
    return qtscreen::pixels();
}

// A client cannot ask a Wayland compositor who it is.
std::string WaylandSystem::managerName()
{
    return {};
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
QMargins WaylandSystem::frame(QWidget *window)
{
    if (!m_decoration) {
        if (!window->isVisible())
            window->show();
        m_decoration = qtscreen::frame(window);
    }
    return window->isVisible() ? qtscreen::frame(window) : *m_decoration;
}

} // namespace rt::qt
