#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <string>

namespace rt::qt::x11 {

// The X screen the program runs on, over Qt's own connection: DISPLAY=:1.1
// means screen 1, with its own root window, its own monitors and possibly a
// window manager of its own. Empty when Qt does not run on X11.
struct X11Screen {
    xcb_connection_t *connection;
    int number;
    xcb_window_t root;

    static std::optional<X11Screen> ofThisProgram();
    // The display name Qt connected with (a -display argument included),
    // for a connection of one's own to the same server.
    static std::string displayName();
};

} // namespace rt::qt::x11
