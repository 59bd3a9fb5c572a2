#pragma once

#include "ControlWindows.h"
#include "FocusChain.h"
#include "FormSurface.h"
#include "FormWindow.h"
#include "LabelTips.h"
#include "PictureSet.h"
#include "PixelLayout.h"
#include "ReportCopy.h"
#include "SystemFacts.h"
#include "runtime/CommonRuntime.h"

#include <windows.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace rt::win32 {

// The forms runtime on the Win32 API: the operations the program's code
// calls, in device pixels (the manifest makes the process DPI aware, so the
// system never scales it) through the shared scale of the run. The window's
// parts live in objects of their own: the form's window, its painted
// surface, the child windows, the focus and the pictures.
class Win32Runtime : public CommonRuntime {
public:
    // Builds the window, hidden; show() shows it with this ShowWindow command.
    // Throws RuntimeError when it cannot.
    Win32Runtime(HINSTANCE instance, int showCommand);
    ~Win32Runtime() override;

    Win32Runtime(const Win32Runtime &) = delete;
    Win32Runtime &operator=(const Win32Runtime &) = delete;

    Twips screenWidth() override;
    Twips screenHeight() override;

    Twips left(window::Control control) override;
    Twips top(window::Control control) override;
    Twips width(window::Control control) override;
    Twips height(window::Control control) override;

    Twips formWidth() override;
    Twips formHeight() override;
    void setFormWidth(Twips width) override;
    void setFormHeight(Twips height) override;

    void setCaption(window::Control label, std::string_view text) override;

    // The window of the form, a button or a picture box; nullptr for the rest.
    HWND handle(window::Control control) const { return m_controls.handle(control); }

    // How an error is shown to the user; tests replace the message box.
    std::function<void(const std::wstring &message)> showError;

protected:
    void bindClick(window::Control button, std::function<void()> handler) override;
    void show(window::Control firstFocus) override;
    int eventLoop() override;
    void reportError(const std::string &message) override;
    void finish(int status) override;
    std::string caption(window::Control label) const override;
    PlatformFacts platformFacts() override;

private:
    // Takes the scale of the run from the monitor the form's window lies on
    // and converts the layout with it; before its children are made.
    void takeLayout(HWND form);
    RECT rectInContainer(window::Control control, Property property) const;
    void onClicked(HWND control);
    void onClosed();
    // Each report label's tooltip and accessible description say what its
    // number is and where it came from, as the labels read now.
    void describeLabels();
    // The monitor m40 measures.
    PlatformFacts::Monitor measuredMonitor() const;

    HINSTANCE m_instance;
    int m_showCommand;
    win32::PixelLayout m_pixels;
    win32::PictureSet m_pictures;
    std::optional<win32::FormSurface> m_surface;
    win32::FocusChain m_focus;
    win32::ControlWindows m_controls;
    std::optional<win32::FormWindow> m_form;
    std::array<std::function<void()>, window::layout.size()> m_clicks{};
    win32::ReportCopy m_copy;
    // Made when the window is shown; gone before the form.
    win32::LabelTips m_tips;

    // How the DPI of the run was read, and the monitor it belongs to.
    std::string m_dpiSource;
    HMONITOR m_dpiMonitor = nullptr;
    // The frame around the client area once the window was sized.
    std::optional<PlatformFacts::Frame::Margins> m_frame;
    // The client width and height Windows kept where a write asked for a
    // smaller outer size.
    std::optional<int> m_smallestWidth;
    std::optional<int> m_smallestHeight;
};

} // namespace rt::win32
