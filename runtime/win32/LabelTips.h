#pragma once

#include <windows.h>

#include <set>
#include <string>

namespace rt::win32 {

// One tooltip window (comctl32's) for the form, with a tool per report
// label over the rectangle the form paints it in: the labels are no windows
// of their own. A tooltip that cannot be made leaves the board without
// tooltips, never without its window.
class LabelTips {
public:
    LabelTips() = default;
    ~LabelTips();

    LabelTips(const LabelTips &) = delete;
    LabelTips &operator=(const LabelTips &) = delete;

    // The tooltip window for this form, its text wrapped at maxWidth device pixels.
    void create(HINSTANCE instance, HWND form, int maxWidth);
    // The tip over this rectangle of the form's client area; id from 1.
    void set(UINT id, const RECT &area, const std::wstring &text);

    HWND handle() const { return m_tips; }

private:
    HWND m_tips = nullptr;
    HWND m_form = nullptr;
    std::set<UINT> m_ids;
};

} // namespace rt::win32
