#include "ControlWindows.h"

#include "ControlIds.h"
#include "FormWindow.h"
#include "Text.h"
#include "runtime/Errors.h"

#include <commctrl.h>

#include <string>

namespace rt::win32 {

using window::Control;
using window::Kind;

namespace {

std::string systemError(DWORD code)
{
    return " (system error " + std::to_string(code) + ")";
}

} // namespace

ControlWindows::ControlWindows(HINSTANCE instance) : m_instance(instance) {}

void ControlWindows::registerClasses(HINSTANCE instance)
{
    // The buttons come from the common controls the manifest names.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    for (const auto registerClass : {&FormWindow::registerClass, &PictureBox::registerClass}) {
        // A second runtime in the same process finds its classes registered.
        if (!registerClass(instance) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            throw RuntimeError("The window class cannot be registered" + systemError(GetLastError()));
    }
}

void ControlWindows::build(HWND form, const PixelLayout &pixels, HFONT font)
{
    for (std::size_t i = 0; i < window::layout.size(); ++i) {
        const Control control{i};
        const window::ControlSpec &row = control.spec();
        if (row.kind == Kind::Form) {
            m_handles[i] = form;
        } else if (row.kind == Kind::Button || row.kind == Kind::PictureBox) {
            HWND child = create(control, m_handles[window::find(row.container)->index], pixels.rects[i], font);
            if (!child)
                throw RuntimeError("The control " + quoted(row.name) + " cannot be created"
                                   + systemError(GetLastError()));
            m_handles[i] = child;
        }
    }
}

HWND ControlWindows::create(Control control, HWND container, const RECT &rect, HFONT font)
{
    const window::ControlSpec &row = control.spec();
    if (row.kind == Kind::PictureBox)
        return m_pictureBoxes[control.index].emplace().create(m_instance, container, rect, controlId(control));
    constexpr DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_PUSHBUTTON;
    HWND button = CreateWindowExW(0, L"BUTTON", widen(row.caption).c_str(), style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, container,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId(control))), m_instance,
                                  nullptr);
    if (button)
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return button;
}

std::optional<Control> ControlWindows::control(HWND window) const
{
    const int index = GetDlgCtrlID(window) - firstControlId;
    if (index < 0 || index >= static_cast<int>(window::layout.size()) || m_handles[std::size_t(index)] != window)
        return std::nullopt;
    return Control{static_cast<std::size_t>(index)};
}

std::array<HWND, window::tabOrder.size()> ControlWindows::inTabOrder() const
{
    std::array<HWND, window::tabOrder.size()> order{};
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = m_handles[window::tabOrder[i].index];
    return order;
}

} // namespace rt::win32
