#pragma once

// The one window of the program as data: every control, label and line with
// its container, twips rectangle, caption and tab index. The runtime turns this
// table into widgets in one loop; nothing else in the program knows a position.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace window {

enum class Kind { Form, Button, PictureBox, Label, Line };
enum class Picture { None, A, B };

// A whole number of twips as written in the layout. Lines keep their two end
// points (x1, y1, x2, y2) in the same four slots.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ControlSpec {
    std::string_view name;
    Kind kind;
    std::string_view container; // empty for the form itself
    Rect rect;                  // for a line: x1, y1, x2, y2
    std::string_view caption = {};
    Picture picture = Picture::None;
    int tabIndex = -1; // -1: takes no part in the focus order

    constexpr int x1() const { return rect.left; }
    constexpr int y1() const { return rect.top; }
    constexpr int x2() const { return rect.width; }
    constexpr int y2() const { return rect.height; }
    constexpr bool takesFocus() const { return kind == Kind::Button || kind == Kind::PictureBox; }
};

inline constexpr std::string_view formName = "Форма1";

// Order: the form, then buttons and picture boxes from the topmost to the
// bottommost, then labels and lines from the topmost to the bottommost.
// Labels and lines are painted on the form's surface, under every button and
// picture box.
inline constexpr std::array layout = {
    ControlSpec{formName, Kind::Form, {}, {0, 0, 15390, 10035}, "Форма1"},

    ControlSpec{"Комманда4", Kind::Button, formName, {1080, 8880, 1455, 615}, "Комманда4", Picture::None, 25},
    ControlSpec{"Комманда3", Kind::Button, formName, {8520, 7920, 1935, 855}, "Выход", Picture::None, 21},
    ControlSpec{"Комманда2", Kind::Button, formName, {8760, 6120, 1575, 855}, "Комманда2", Picture::None, 9},
    ControlSpec{"pic4", Kind::PictureBox, formName, {12480, 3240, 1095, 2535}, {}, Picture::B, 8},
    ControlSpec{"pic3", Kind::PictureBox, formName, {8640, 120, 6015, 5895}, {}, Picture::A, 7},
    ControlSpec{"Комманда1", Kind::Button, formName, {6840, 600, 1335, 615}, "Комманда1", Picture::None, 2},
    ControlSpec{"pic1", Kind::PictureBox, formName, {120, 120, 6255, 6015}, {}, Picture::A, 0},
    ControlSpec{"pic2", Kind::PictureBox, "pic1", {3840, 3120, 1095, 2535}, {}, Picture::B, 1},

    ControlSpec{"m40", Kind::Label, formName, {2880, 9240, 5535, 255}, "Метка7", Picture::None, 26},
    ControlSpec{"Строка8", Kind::Line, formName, {7440, 3240, 1320, 3240}},
    ControlSpec{"Строка7", Kind::Line, formName, {7680, 7080, 7560, 8280}},
    ControlSpec{"Строка6", Kind::Line, formName, {5640, 8280, 7440, 8400}},
    ControlSpec{"Строка5", Kind::Line, formName, {5400, 7080, 7680, 7080}},
    ControlSpec{"Строка4", Kind::Line, formName, {5280, 7080, 5400, 8280}},
    ControlSpec{"m31", Kind::Label, formName, {5640, 7680, 1695, 375}, "Метка8", Picture::None, 24},
    ControlSpec{"m30", Kind::Label, formName, {5640, 7200, 1815, 375}, "Метка7", Picture::None, 23},
    ControlSpec{"Метка6", Kind::Label, formName, {8280, 7080, 2055, 615}, "В пикселях!", Picture::None, 22},
    ControlSpec{"m11", Kind::Label, formName, {120, 7560, 4695, 615}, "Метка6", Picture::None, 20},
    ControlSpec{"m10", Kind::Label, formName, {120, 6960, 4695, 615}, "Метка6", Picture::None, 19},
    ControlSpec{"Метка5", Kind::Label, formName, {840, 6360, 5295, 495},
                "Коричневый прямоугольник должен быть около ноги на синем , почти вплотную к правому краю",
                Picture::None, 18},
    ControlSpec{"m8", Kind::Label, formName, {10680, 8520, 2415, 495}, "Метка8", Picture::None, 17},
    ControlSpec{"m7", Kind::Label, formName, {10680, 7800, 2295, 495}, "Метка7", Picture::None, 16},
    ControlSpec{"m6", Kind::Label, formName, {10680, 7080, 2175, 495}, "Метка6", Picture::None, 15},
    ControlSpec{"m5", Kind::Label, formName, {10680, 6240, 2055, 615}, "Метка5", Picture::None, 14},
    ControlSpec{"Метка4", Kind::Label, formName, {0, 0, 1695, 495}, "Метка1", Picture::None, 13},
    ControlSpec{"Метка3", Kind::Label, formName, {0, 840, 1455, 375}, "Метка2", Picture::None, 12},
    ControlSpec{"Метка2", Kind::Label, formName, {120, 2520, 1455, 495}, "Метка3", Picture::None, 11},
    ControlSpec{"Метка1", Kind::Label, formName, {120, 3240, 1695, 495}, "Метка4", Picture::None, 10},
    ControlSpec{"Строка3", Kind::Line, formName, {14160, 840, 14160, 4920}},
    ControlSpec{"m4", Kind::Label, formName, {6600, 5040, 1695, 495}, "Метка4", Picture::None, 6},
    ControlSpec{"m3", Kind::Label, formName, {6600, 4320, 1455, 495}, "Метка3", Picture::None, 5},
    ControlSpec{"m2", Kind::Label, formName, {6480, 2640, 1455, 375}, "Метка2", Picture::None, 4},
    ControlSpec{"m1", Kind::Label, formName, {6480, 1800, 1695, 495}, "Метка1", Picture::None, 3},
    ControlSpec{"Строка2", Kind::Line, formName, {8280, 1080, 8280, 5160}},
    ControlSpec{"Строка1", Kind::Line, formName, {360, 6120, 4680, 6120}},
};

// A control as the program's code names it: its row in the layout.
struct Control {
    std::size_t index;
    constexpr const ControlSpec &spec() const { return layout[index]; }
    friend constexpr bool operator==(Control, Control) = default;
};

constexpr std::optional<Control> find(std::string_view name)
{
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (layout[i].name == name)
            return Control{i};
    }
    return std::nullopt;
}

// For names written in the code: a misspelt name does not compile.
consteval Control control(std::string_view name)
{
    const auto found = find(name);
    if (!found)
        throw "no such control in the layout";
    return *found;
}

inline constexpr Control form = control(formName);

} // namespace window
