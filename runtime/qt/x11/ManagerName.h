#pragma once

#include "X11Screen.h"

#include <string>

namespace rt::qt::x11 {

// The name the running window manager gives itself (_NET_WM_NAME on the
// window _NET_SUPPORTING_WM_CHECK names on the program's X screen), for the
// report's header; for a manager without EWMH, the class of the window that
// owns WM_Sn, if one does. Empty when nothing names the manager (twm): no
// name is guessed.
class ManagerName {
public:
    static std::string read(const X11Screen &screen);
};

} // namespace rt::qt::x11
