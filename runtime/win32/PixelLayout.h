#pragma once

#include "window/Layout.h"

#include <windows.h>

#include <array>

namespace rt::win32 {

// The layout table in the device pixels of the run, converted once by the
// runtime: every window, label and line is placed from here.
struct PixelLayout {
    SIZE client{};                                  // the form's client area
    std::array<RECT, window::layout.size()> rects{}; // in the container's client area
    std::array<POINT, window::layout.size()> lineFrom{};
    std::array<POINT, window::layout.size()> lineTo{};
};

} // namespace rt::win32
