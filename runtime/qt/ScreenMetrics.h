#pragma once

#include <QSize>

namespace rt {

// What the Qt backend reads of the screen the board measures: its device
// pixels per inch and its size in device pixels. RuntimeError when there is
// no screen to read.
class ScreenMetrics {
public:
    static double dotsPerInchX();
    static double dotsPerInchY();
    static QSize sizeInPixels();
};

} // namespace rt
