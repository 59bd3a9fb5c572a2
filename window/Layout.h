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

// Whole numbers of twips as written in the layout.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct Point {
    int x = 0;
    int y = 0;
};

// A line's two end points.
struct Segment {
    Point from;
    Point to;
};

struct ControlSpec {
    std::string_view name;
    Kind kind;
    std::string_view container; // empty for the form itself
    Rect rect;                  // every kind but a line
    Segment line;               // a line only
    std::string_view caption = {};
    Picture picture = Picture::None;
    int tabIndex = -1; // -1: takes no part in the focus order

    constexpr bool takesFocus() const { return kind == Kind::Button || kind == Kind::PictureBox; }
};

// One maker per kind keeps each row of the table down to what that kind has.
constexpr ControlSpec mainWindow(std::string_view name, Rect rect, std::string_view caption)
{
    return {name, Kind::Form, {}, rect, {}, caption};
}
constexpr ControlSpec button(std::string_view name, std::string_view container, Rect rect,
                             std::string_view caption, int tabIndex)
{
    return {name, Kind::Button, container, rect, {}, caption, Picture::None, tabIndex};
}
constexpr ControlSpec pictureBox(std::string_view name, std::string_view container, Rect rect, Picture picture,
                                 int tabIndex)
{
    return {name, Kind::PictureBox, container, rect, {}, {}, picture, tabIndex};
}
constexpr ControlSpec label(std::string_view name, std::string_view container, Rect rect, std::string_view caption,
                            int tabIndex)
{
    return {name, Kind::Label, container, rect, {}, caption, Picture::None, tabIndex};
}
constexpr ControlSpec line(std::string_view name, std::string_view container, Point from, Point to)
{
    return {name, Kind::Line, container, {}, {from, to}};
}

inline constexpr std::string_view formName = "Форма1";

// Order: the form, then buttons and picture boxes from the topmost to the
// bottommost, then labels and lines from the topmost to the bottommost.
// Labels and lines are painted on the form's surface, under every button and
// picture box.
inline constexpr std::array layout = {
    mainWindow(formName, {0, 0, 15390, 10035}, "Форма1"),

    button("Комманда4", formName, {1080, 8880, 1455, 615}, "Комманда4", 25),
    button("Комманда3", formName, {8520, 7920, 1935, 855}, "Выход", 21),
    button("Комманда2", formName, {8760, 6120, 1575, 855}, "Комманда2", 9),
    pictureBox("pic4", formName, {12480, 3240, 1095, 2535}, Picture::B, 8),
    pictureBox("pic3", formName, {8640, 120, 6015, 5895}, Picture::A, 7),
    button("Комманда1", formName, {6840, 600, 1335, 615}, "Комманда1", 2),
    pictureBox("pic1", formName, {120, 120, 6255, 6015}, Picture::A, 0),
    pictureBox("pic2", "pic1", {3840, 3120, 1095, 2535}, Picture::B, 1),

    label("m40", formName, {2880, 9240, 5535, 255}, "Метка7", 26),
    line("Строка8", formName, {7440, 3240}, {1320, 3240}),
    line("Строка7", formName, {7680, 7080}, {7560, 8280}),
    line("Строка6", formName, {5640, 8280}, {7440, 8400}),
    line("Строка5", formName, {5400, 7080}, {7680, 7080}),
    line("Строка4", formName, {5280, 7080}, {5400, 8280}),
    label("m31", formName, {5640, 7680, 1695, 375}, "Метка8", 24),
    label("m30", formName, {5640, 7200, 1815, 375}, "Метка7", 23),
    label("Метка6", formName, {8280, 7080, 2055, 615}, "В пикселях!", 22),
    label("m11", formName, {120, 7560, 4695, 615}, "Метка6", 20),
    label("m10", formName, {120, 6960, 4695, 615}, "Метка6", 19),
    label("Метка5", formName, {840, 6360, 5295, 495},
          "Коричневый прямоугольник должен быть около ноги на синем , почти вплотную к правому краю", 18),
    label("m8", formName, {10680, 8520, 2415, 495}, "Метка8", 17),
    label("m7", formName, {10680, 7800, 2295, 495}, "Метка7", 16),
    label("m6", formName, {10680, 7080, 2175, 495}, "Метка6", 15),
    label("m5", formName, {10680, 6240, 2055, 615}, "Метка5", 14),
    label("Метка4", formName, {0, 0, 1695, 495}, "Метка1", 13),
    label("Метка3", formName, {0, 840, 1455, 375}, "Метка2", 12),
    label("Метка2", formName, {120, 2520, 1455, 495}, "Метка3", 11),
    label("Метка1", formName, {120, 3240, 1695, 495}, "Метка4", 10),
    line("Строка3", formName, {14160, 840}, {14160, 4920}),
    label("m4", formName, {6600, 5040, 1695, 495}, "Метка4", 6),
    label("m3", formName, {6600, 4320, 1455, 495}, "Метка3", 5),
    label("m2", formName, {6480, 2640, 1455, 375}, "Метка2", 4),
    label("m1", formName, {6480, 1800, 1695, 495}, "Метка1", 3),
    line("Строка2", formName, {8280, 1080}, {8280, 5160}),
    line("Строка1", formName, {360, 6120}, {4680, 6120}),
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

inline constexpr std::size_t focusableCount = static_cast<std::size_t>(
    std::count_if(layout.begin(), layout.end(), [](const ControlSpec &spec) { return spec.takesFocus(); }));

// The controls that take the keyboard focus, in the order Tab visits them.
inline constexpr std::array<Control, focusableCount> tabOrder = [] {
    std::array<Control, focusableCount> order{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < layout.size(); ++i)
        if (layout[i].takesFocus())
            order[n++] = Control{i};
    std::sort(order.begin(), order.end(),
              [](Control a, Control b) { return a.spec().tabIndex < b.spec().tabIndex; });
    return order;
}();

// The report labels in the order the load-time report first writes them: the
// order of the copied and printed report.
inline constexpr std::array reportLabels = {
    control("m30"), control("m31"), control("m1"), control("m2"),  control("m3"),  control("m4"), control("m5"),
    control("m6"),  control("m7"),  control("m8"), control("m10"), control("m11"), control("m40"),
};

} // namespace window
