#pragma once

#include <string>

namespace rt {

// The name the running window manager gives itself (_NET_WM_NAME on the
// window _NET_SUPPORTING_WM_CHECK names on the program's X screen), for the
// report's header. Empty when no EWMH manager runs or the platform is not X11.
class WindowManagerName {
public:
    static std::string read();
};

} // namespace rt
