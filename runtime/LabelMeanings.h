#pragma once

#include "Words.h"
#include "window/Layout.h"

#include <array>
#include <string_view>

namespace rt {

// What each report label's number is, for the report's sources, the JSON and
// the labels' tooltips. The captions stay the program's own; these are the
// runtime's words about them.
enum class Measure {
    TwipsPerPixel, // a factor; the DPI it stands for beside it
    Position,      // twips; device pixels beside them
    SmallestOuter, // twips; device pixels beside them
    ScreenPixels,  // "height ... x width..." in device pixels
};

enum class Axis { None, X, Y };

struct LabelMeaning {
    window::Control label;
    Measure measure;
    Axis axis;
    std::string_view meaning;
};

inline constexpr std::array labelMeanings = {
    LabelMeaning{window::control("m30"), Measure::TwipsPerPixel, Axis::X, QT_TRANSLATE_NOOP("Report", "twips per device pixel across the screen")},
    LabelMeaning{window::control("m31"), Measure::TwipsPerPixel, Axis::Y, QT_TRANSLATE_NOOP("Report", "twips per device pixel down the screen")},
    LabelMeaning{window::control("m1"), Measure::Position, Axis::Y, QT_TRANSLATE_NOOP("Report", "top of pic1 in the window's client area")},
    LabelMeaning{window::control("m2"), Measure::Position, Axis::X, QT_TRANSLATE_NOOP("Report", "left of pic1 in the window's client area")},
    LabelMeaning{window::control("m3"), Measure::Position, Axis::Y, QT_TRANSLATE_NOOP("Report", "top of pic2 in the client area of pic1, its container")},
    LabelMeaning{window::control("m4"), Measure::Position, Axis::X, QT_TRANSLATE_NOOP("Report", "left of pic2 in the client area of pic1, its container")},
    LabelMeaning{window::control("m5"), Measure::Position, Axis::Y, QT_TRANSLATE_NOOP("Report", "top of pic3 in the window's client area")},
    LabelMeaning{window::control("m6"), Measure::Position, Axis::X, QT_TRANSLATE_NOOP("Report", "left of pic3 in the window's client area")},
    LabelMeaning{window::control("m7"), Measure::Position, Axis::Y, QT_TRANSLATE_NOOP("Report", "top of pic4, which lies over pic3, in the window's client area")},
    LabelMeaning{window::control("m8"), Measure::Position, Axis::X, QT_TRANSLATE_NOOP("Report", "left of pic4, which lies over pic3, in the window's client area")},
    LabelMeaning{window::control("m10"), Measure::SmallestOuter, Axis::Y, QT_TRANSLATE_NOOP("Report", "smallest outer height the window system keeps, frame included")},
    LabelMeaning{window::control("m11"), Measure::SmallestOuter, Axis::X, QT_TRANSLATE_NOOP("Report", "smallest outer width the window system keeps, frame included")},
    LabelMeaning{window::control("m40"), Measure::ScreenPixels, Axis::None, QT_TRANSLATE_NOOP("Report", "height and width of the monitor measured, in device pixels")},
};

consteval bool meaningsFollowTheReport()
{
    if (labelMeanings.size() != window::reportLabels.size())
        return false;
    for (std::size_t i = 0; i < labelMeanings.size(); ++i)
        if (!(labelMeanings[i].label == window::reportLabels[i]))
            return false;
    return true;
}
static_assert(meaningsFollowTheReport(), "one meaning per report label, in the report's order");

} // namespace rt
