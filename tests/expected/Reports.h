#pragma once

// What the load report writes where, as the tests expect it: which labels it
// fills, in the order it fills them, and which picture box corner each
// position label reports. The positions themselves come from the layout.

#include "window/Layout.h"

#include <array>
#include <string_view>

namespace expected {

// Twips per pixel, the four corners, the smallest window size, the screen.
inline constexpr std::array<std::string_view, 13> reportLabels = {
    "m30", "m31", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m10", "m11", "m40",
};

enum class Edge { Top, Left };

struct PositionReport {
    std::string_view label;
    std::string_view box;
    Edge edge;
};

// Комманда1 reports pic1 and pic2, Комманда2 pic3 and pic4, each in its
// container's coordinates.
inline constexpr std::array<PositionReport, 8> positionReports = {{
    {"m1", "pic1", Edge::Top},
    {"m2", "pic1", Edge::Left},
    {"m3", "pic2", Edge::Top},
    {"m4", "pic2", Edge::Left},
    {"m5", "pic3", Edge::Top},
    {"m6", "pic3", Edge::Left},
    {"m7", "pic4", Edge::Top},
    {"m8", "pic4", Edge::Left},
}};

// The smallest outer height and width the window system keeps: each label
// shows its words, then the size in twips.
struct ProbeReport {
    std::string_view label;
    std::string_view prefix;
};

inline constexpr std::array<ProbeReport, 2> probeReports = {{
    {"m10", "Высота заголовка: "},
    {"m11", "ширина рамки?: "},
}};

} // namespace expected
