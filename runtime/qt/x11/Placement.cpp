#include "Placement.h"

#include "RandrMonitors.h"

#include <QWidget>

#include <algorithm>

namespace rt::qt::x11 {

void Placement::openOnPrimaryMonitor(const X11Screen &screen, QWidget *window, bool managerPlaces)
{
    if (managerPlaces)
        return;
    const auto monitor = RandrMonitors::primary(screen);
    if (!monitor)
        return;
    // Centred as Qt centres a new window; one too big for the monitor keeps
    // the monitor's top-left corner rather than spilling onto its neighbour.
    const QSize room = monitor->pixels.size() - window->size();
    window->move(monitor->pixels.topLeft() + QPoint(std::max(0, room.width() / 2), std::max(0, room.height() / 2)));
}

} // namespace rt::qt::x11
