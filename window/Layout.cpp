/*
 * Checks the layout table at compile time, so a table that breaks a rule does not build. Each
 * consteval function walks the layout or the report labels and returns false at the first row that
 * breaks its rule. The static_asserts at the end run every check.
 */
#include "Layout.h"

namespace window {
namespace {

// The table is checked once, by the compiler: a broken layout never builds.

consteval bool namesAreUnique()
{
    // Each pair is compared once, since j starts after i.
    for (std::size_t i = 0; i < layout.size(); ++i)
        for (std::size_t j = i + 1; j < layout.size(); ++j)
            if (layout[i].name == layout[j].name)
                return false;
    return true;
}

consteval bool containersExist()
{
    for (const auto &spec : layout) {
        // The form has no container, so it is skipped here and in the fit check.
        if (spec.kind == Kind::Form)
            continue;
        const auto container = find(spec.container);
        if (!container)
            return false;
        const Kind kind = container->spec().kind;
        // A picture box can hold controls, as pic2 sits inside pic1.
        if (kind != Kind::Form && kind != Kind::PictureBox)
            return false;
    }
    return true;
}

consteval bool tabIndexesAreUnique()
{
    for (std::size_t i = 0; i < layout.size(); ++i)
        for (std::size_t j = i + 1; j < layout.size(); ++j)
            if (layout[i].tabIndex >= 0 && layout[i].tabIndex == layout[j].tabIndex)
                return false;
    return true;
}

consteval bool everythingFitsItsContainer()
{
    for (const auto &spec : layout) {
        if (spec.kind == Kind::Form)
            continue;
        const Rect outer = find(spec.container)->spec().rect;
        const bool isLine = spec.kind == Kind::Line;
        const Point from = spec.line.from;
        const Point to = spec.line.to;
        // A line has an empty rect, so its bounds come from its end points: Строка8, from
        // (7440,3240) to (1320,3240), spans x from 1320 to 7440.
        const int left = isLine ? std::min(from.x, to.x) : spec.rect.left;
        const int top = isLine ? std::min(from.y, to.y) : spec.rect.top;
        const int right = isLine ? std::max(from.x, to.x) : spec.rect.left + spec.rect.width;
        const int bottom = isLine ? std::max(from.y, to.y) : spec.rect.top + spec.rect.height;
        // Coordinates are relative to the container, and an edge may touch it. For pic2 in pic1,
        // 3840+1095=4935 ≤ 6255 and 3120+2535=5655 ≤ 6015.
        if (left < 0 || top < 0 || right > outer.width || bottom > outer.height)
            return false;
    }
    return true;
}

consteval bool focusMatchesKind()
{
    for (const auto &spec : layout)
        if (spec.takesFocus() != (spec.tabIndex >= 0 && spec.kind != Kind::Label))
            return false;
    return true;
}

consteval bool picturesOnlyInBoxes()
{
    for (const auto &spec : layout)
        if ((spec.picture != Picture::None) && spec.kind != Kind::PictureBox)
            return false;
    return true;
}

consteval bool reportLabelsAreDistinctLabels()
{
    for (std::size_t i = 0; i < reportLabels.size(); ++i) {
        if (reportLabels[i].spec().kind != Kind::Label)
            return false;
        for (std::size_t j = i + 1; j < reportLabels.size(); ++j)
            if (reportLabels[i] == reportLabels[j])
                return false;
    }
    return true;
}

static_assert(layout.front().kind == Kind::Form, "the form comes first");
static_assert(namesAreUnique(), "control names must be unique");
static_assert(containersExist(), "every container must be the form or a picture box");
static_assert(tabIndexesAreUnique(), "tab indexes must be unique");
static_assert(everythingFitsItsContainer(), "nothing may extend past its container");
static_assert(focusMatchesKind(), "buttons and picture boxes, and only they, have a place in the focus order");
static_assert(picturesOnlyInBoxes(), "only a picture box shows a picture");
static_assert(reportLabelsAreDistinctLabels(), "the report lists labels, each once");

} // namespace
} // namespace window
