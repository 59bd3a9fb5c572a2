#include "Placement.h"

#include "RandrMonitors.h"
#include "Xcb.h"

#include <QWidget>

#include <algorithm>
#include <string>

namespace rt::qt::x11 {

namespace {

// A window manager of this X screen owns the selection WM_Sn (ICCCM 4.3),
// whether or not it speaks EWMH.
bool managed(const X11Screen &screen)
{
    const std::string name = "WM_S" + std::to_string(screen.number);
    const xcb_atom_t selection = xcb::atom(screen.connection, name.c_str());
    if (selection == XCB_ATOM_NONE)
        return false;
    const xcb::Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        screen.connection, xcb_get_selection_owner(screen.connection, selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace

void Placement::openOnPrimaryMonitor(const X11Screen &screen, QWidget *window)
{
    if (managed(screen))
        return;
    const auto monitor = RandrMonitors::primary(screen);
    if (!monitor)
        return;
    // Centred as Qt centres a new window; one too big for the monitor keeps
    // the monitor's top-left corner rather than spilling onto its neighbour.
    const QSize room = monitor->size() - window->size();
    window->move(monitor->topLeft() + QPoint(std::max(0, room.width() / 2), std::max(0, room.height() / 2)));
}

} // namespace rt::qt::x11
