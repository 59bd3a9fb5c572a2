#pragma once

#include "X11Screen.h"

class QWidget;

namespace rt::qt::x11 {

// Where the window opens: on the primary monitor as RandR reports it (see
// RandrMonitors), the monitor the board measures. A window manager places new
// windows itself; openbox puts them on its first head, and the X server lists
// the primary monitor first. With no manager the window would go where Qt
// centres it, on Qt's own primary screen, which can be another monitor: it
// is centred on the RandR one instead.
class Placement {
public:
    // Before the window is first shown; managerPlaces: a manager owns WM_Sn.
    static void openOnPrimaryMonitor(const X11Screen &screen, QWidget *window, bool managerPlaces);
};

} // namespace rt::qt::x11
