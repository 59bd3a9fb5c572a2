#pragma once

#include "window/Layout.h"

#include <algorithm>
#include <array>

namespace rt::win32 {

inline constexpr std::size_t labelCount = static_cast<std::size_t>(std::count_if(
    window::layout.begin(), window::layout.end(), [](const window::ControlSpec &row) { return row.kind == window::Kind::Label; }));

// The labels in table order: the form's accessible object numbers its
// children 1, 2, ... in this order.
inline constexpr std::array<window::Control, labelCount> labels = [] {
    std::array<window::Control, labelCount> found{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < window::layout.size(); ++i)
        if (window::layout[i].kind == window::Kind::Label)
            found[n++] = window::Control{i};
    return found;
}();

// Labels and lines are painted on the form's surface, so they must lie on the form.
consteval bool labelsAndLinesLieOnTheForm()
{
    for (const auto &row : window::layout)
        if ((row.kind == window::Kind::Label || row.kind == window::Kind::Line) && row.container != window::formName)
            return false;
    return true;
}
static_assert(labelsAndLinesLieOnTheForm(), "this runtime paints labels and lines on the form only");

} // namespace rt::win32
