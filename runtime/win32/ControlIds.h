#pragma once

#include "window/Layout.h"

namespace rt::win32 {

// Child windows carry their row in the layout as their control ID, so the
// runtime finds a button's handler from WM_COMMAND and an outside inspector
// can tell which window is which without reading any caption.
inline constexpr int firstControlId = 1000;

constexpr int controlId(window::Control control)
{
    return firstControlId + static_cast<int>(control.index);
}

// The window classes, for a precise FindWindow.
inline constexpr wchar_t formClassName[] = L"CoordboardForm";
inline constexpr wchar_t pictureClassName[] = L"CoordboardPictureBox";

} // namespace rt::win32
