#pragma once

#include <QMargins>

class QWidget;

namespace rt {

// The frame of a window on Wayland, known before anything of the window is
// seen. Qt's Wayland plugin draws the frame itself (client-side decoration)
// and knows its margins only once the window has its shell surface, which Qt
// makes when the window is shown.
class WaylandDecoration {
public:
    // Whether Qt runs on Wayland.
    static bool applies();

    // Makes the window's surface and decoration (the window must be fully
    // built: it is shown) and returns the decoration's margins in Qt's
    // pixels; zero when the compositor draws the frame (server-side) or
    // there is none.
    static QMargins margins(QWidget *window);
};

} // namespace rt
