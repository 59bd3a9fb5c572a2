#pragma once

#include <QSize>

namespace rt {

// What the Qt backend reads of the screen the board measures: its device
// pixels per inch, its size in device pixels, and how many device pixels make
// one of Qt's pixels. RuntimeError when there is no screen to read.
class ScreenMetrics {
public:
    struct DotsPerInch {
        double x;
        double y;
    };
    static DotsPerInch dotsPerInch();
    static QSize sizeInPixels();
    // 1 on X11 (Qt's own scaling is off); on Wayland the output's buffer
    // scale, which Qt applies whatever its high-DPI switch says: a window
    // of w x h Qt pixels there is a buffer of w*s x h*s device pixels.
    static int pixelRatio();
};

} // namespace rt
