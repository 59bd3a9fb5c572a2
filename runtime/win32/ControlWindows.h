#pragma once

#include "PictureBox.h"
#include "PixelLayout.h"
#include "window/Layout.h"

#include <windows.h>

#include <array>
#include <optional>

namespace rt::win32 {

// Registers the window classes and builds the form's child windows, the
// buttons and picture boxes, from the layout: the system puts each new child
// window below its siblings, so the table's order (topmost first) becomes the
// stacking order. Owns the picture boxes' window objects.
class ControlWindows {
public:
    explicit ControlWindows(HINSTANCE instance);

    ControlWindows(const ControlWindows &) = delete;
    ControlWindows &operator=(const ControlWindows &) = delete;

    // Every window class the runtime uses, once per process. RuntimeError
    // when the system refuses one.
    static void registerClasses(HINSTANCE instance);

    // Builds every button and picture box under the form. RuntimeError naming
    // the control when the system refuses to make one; the windows made so
    // far go with the form.
    void build(HWND form, const PixelLayout &pixels, HFONT font);

    // The window of a button or picture box; the form's own; else nullptr.
    HWND handle(window::Control control) const { return m_handles[control.index]; }
    // The button or picture box this window shows.
    std::optional<window::Control> control(HWND window) const;
    std::array<HWND, window::tabOrder.size()> inTabOrder() const;

    // Shows the pictures from the next paint on; source(picture) gives each
    // box's picture, nullptr for none.
    template <class Source> void setPictures(const Source &source)
    {
        for (std::size_t i = 0; i < window::layout.size(); ++i)
            if (m_pictureBoxes[i])
                m_pictureBoxes[i]->setPicture(source(window::layout[i].picture));
    }

private:
    HWND create(window::Control control, HWND container, const RECT &rect, HFONT font);

    HINSTANCE m_instance;
    std::array<HWND, window::layout.size()> m_handles{};
    std::array<std::optional<PictureBox>, window::layout.size()> m_pictureBoxes;
};

} // namespace rt::win32
