#pragma once

#include <QMargins>
#include <QSize>

#include <xcb/xcb.h>

#include <optional>

class QWidget;

namespace rt::qt::x11 {

// The frame an X11 window manager draws around the window, for managers that
// frame windows but do not answer _NET_REQUEST_FRAME_EXTENTS nor tell the
// frame a user sees (weston's XWayland manager counts its see-through shadow
// in the _NET_FRAME_EXTENTS it sets a few milliseconds after the map).
// Nothing tells the frame's size before the window maps: it is measured on
// the frame the manager really drew.
class FrameProbe {
public:
    // Maps the window (it must be fully built: it is shown), waits until the
    // manager has framed it and drawn the frame, and returns the frame in
    // pixels. Empty when that does not happen within a second.
    static std::optional<QMargins> measure(xcb_connection_t *connection, QWidget *window);

    // Whether a frame window with an alpha channel shows see-through pixels
    // (a shadow) between a client, the given distances from its edges, and
    // its edges, through the middle of each side of the client. Empty while
    // a side with room has nothing drawn (every pixel fully transparent, as
    // a frame window is before its manager draws it) or cannot be read.
    static std::optional<bool> seeThrough(xcb_connection_t *connection, xcb_window_t frame,
                                          const QMargins &margins, const QSize &client);
};

} // namespace rt::qt::x11
