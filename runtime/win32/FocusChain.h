#pragma once

#include "window/Layout.h"

#include <windows.h>

#include <array>

namespace rt::win32 {

// The keyboard focus of the form, as a dialog keeps it: Tab and Shift+Tab
// follow the layout's tab order (which differs from the stacking order, so
// IsDialogMessage cannot do it), Enter clicks the focused button as Space
// does, and the focus leaves and comes back with the window's activation.
class FocusChain {
public:
    // The form and its windows in tab order (window::tabOrder).
    void attach(HWND form, const std::array<HWND, window::tabOrder.size()> &order);

    // The control that gets the focus when the window first becomes active.
    void startAt(window::Control control);
    // The window was deactivated: keep where the focus was.
    void remember();
    // The window was activated or got the focus: give it back.
    void restore();
    // Handles a keyboard message before translation; true when it was taken.
    bool translate(const MSG &message);

private:
    void move(bool backwards);

    HWND m_form = nullptr;
    std::array<HWND, window::tabOrder.size()> m_order{};
    HWND m_last = nullptr;
};

} // namespace rt::win32
