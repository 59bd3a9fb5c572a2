#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace rt::win32 {

// One tooltip window (comctl32's) for the form, with a tool per report
// label over the rectangle the form paints it in: the labels are no windows
// of their own. A tooltip that cannot be made leaves the board without
// tooltips, never without its window.
//
// The tooltip window is made when the pointer first moves over the form, not
// on the way to the form's first frame: until then no tip can show. The form
// relays its mouse messages itself rather than have comctl32 subclass it: a
// subclassed window looks up its subclass property on every message it gets,
// which under Wine is a server call each (about 200 before the form showed).
class LabelTips {
public:
    LabelTips() = default;
    ~LabelTips();

    LabelTips(const LabelTips &) = delete;
    LabelTips &operator=(const LabelTips &) = delete;

    // The form the tips are for, their text wrapped at maxWidth device pixels.
    void attach(HINSTANCE instance, HWND form, int maxWidth);
    // The tip over this rectangle of the form's client area; id from 1.
    void set(UINT id, const RECT &area, const std::wstring &text);
    // A mouse message of the form's, which shows or hides the tips.
    void relay(UINT message, WPARAM wParam, LPARAM lParam);

    // The tooltip window, once the pointer has moved over the form.
    HWND handle() const { return m_tips; }

private:
    struct Tool {
        RECT area;
        std::wstring text;
    };

    void make();
    void add(UINT id, const Tool &tool, bool added);

    HINSTANCE m_instance = nullptr;
    HWND m_form = nullptr;
    int m_maxWidth = 0;
    HWND m_tips = nullptr;
    bool m_tried = false;
    std::map<UINT, Tool> m_tools;
};

} // namespace rt::win32
