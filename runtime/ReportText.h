#pragma once

#include "window/Layout.h"

#include <functional>
#include <string>
#include <vector>

namespace rt {

// Where a report was measured, as the backend knows it.
struct PlatformFacts {
    std::string platform;      // "xcb", "wayland", "windows" ...
    std::string windowManager; // empty when not known
    double outputScale = 1.0;  // device pixels per pixel of the window system
    std::string toolkit;       // "Qt 6.4.2"
    // Why the window's frame, and so its outer size, is unknown (the system
    // draws it and tells nothing of its size, say): the header says it.
    // Empty when the frame is known.
    std::string frameUnknown = {};
    // The screen the numbers belong to, as the system names it ("output
    // eDP-1 2560x1600"); empty where the system has no name for it.
    std::string screen = {};
};

struct ReportHeader {
    PlatformFacts facts;
    double dotsPerInchX = 0.0;
    double dotsPerInchY = 0.0;
};

// The report as text people paste and scripts read: one header line, then
// one line per report label, its name, a tab and the text it shows, in the
// order the load-time report writes them. No line ends are added.
std::vector<std::string> reportLines(const ReportHeader &header,
                                     const std::function<std::string(window::Control)> &caption);

} // namespace rt
