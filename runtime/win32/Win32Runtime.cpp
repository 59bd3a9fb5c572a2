#include "Win32Runtime.h"

#include "SystemLibrary.h"
#include "Text.h"
#include "runtime/Errors.h"

#include <algorithm>
#include <utility>

namespace rt::win32 {

using window::Control;
using window::Kind;

namespace {

// The device pixels per inch of the monitor the window lies on, read once,
// when the window has just been made: the primary monitor unless the program
// was started on another (from a taskbar on it, or with a position on it).
// The manifest makes the process aware of each monitor's DPI, so Windows
// never scales the window and the number is that monitor's own, even when
// the system's DPI, which GetDeviceCaps gives, is another monitor's.
std::pair<int, int> dotsPerInch(HWND window)
{
    static SystemLibrary shcore(L"shcore.dll");
    const auto forMonitor = shcore.function<HRESULT WINAPI(HMONITOR, int, UINT *, UINT *)>("GetDpiForMonitor");
    constexpr int effectiveDpi = 0; // MDT_EFFECTIVE_DPI
    UINT x = 0;
    UINT y = 0;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (forMonitor && monitor && SUCCEEDED(forMonitor(monitor, effectiveDpi, &x, &y)) && x > 0 && y > 0)
        return {int(x), int(y)};
    // Before Windows 8.1 only the system's DPI exists.
    HDC screen = GetDC(nullptr);
    const int dpiX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    const int dpiY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    if (dpiX <= 0 || dpiY <= 0)
        throw RuntimeError("The screen cannot be read: no display device context");
    return {dpiX, dpiY};
}

int screenMetric(int index)
{
    const int pixels = GetSystemMetrics(index);
    if (pixels <= 0)
        throw RuntimeError("The screen cannot be read: no screen is connected");
    return pixels;
}

RECT windowRect(HWND window)
{
    RECT rect{};
    if (!GetWindowRect(window, &rect))
        throw RuntimeError("The window's position cannot be read");
    return rect;
}

void showErrorBox(HWND owner, const std::wstring &message)
{
    MessageBoxW(owner, message.c_str(), L"coordboard", MB_OK | MB_ICONERROR);
}

// The label font's size: 7 points, 140 twips (see FormSurface).
constexpr Twips labelFontHeight{140.0f};

} // namespace

Win32Runtime::Win32Runtime(HINSTANCE instance, int showCommand)
    : m_instance(instance), m_showCommand(showCommand), m_pictures(instance),
      m_controls(instance), m_copy([this]() -> std::optional<std::wstring> {
          const std::optional<std::string> text = reportText("\r\n");
          return text ? std::optional(win32::widen(*text)) : std::nullopt;
      })
{
    showError = [this](const std::wstring &message) {
        HWND form = m_form ? m_form->handle() : nullptr;
        showErrorBox(form && IsWindowVisible(form) ? form : nullptr, message);
    };
    win32::ControlWindows::registerClasses(m_instance);
    m_surface.emplace(m_pixels);
    m_form.emplace(*m_surface, m_focus,
                   win32::FormWindow::Callbacks{
                       [this](HWND form) {
                           takeLayout(form);
                           m_controls.build(form, m_pixels, m_surface->font());
                       },
                       [this](HWND control) { onClicked(control); },
                       [this] { onClosed(); },
                       [this](LPARAM position) { m_copy.onContextMenu(m_form->handle(), position); },
                   });
    m_form->create(m_instance, window::form.spec().caption);
    m_form->setClientSize(m_pixels.client, UINT(dotsPerInchY()));
    m_focus.attach(m_form->handle(), m_controls.inTabOrder());
    m_controls.setPictures([this](window::Picture picture) { return m_pictures.find(picture); });
}

Win32Runtime::~Win32Runtime() = default;

// The scale of the run from the monitor the new window lies on, and with it
// the whole table in device pixels and the label font.
void Win32Runtime::takeLayout(HWND form)
{
    const auto [dpiX, dpiY] = dotsPerInch(form);
    takeScale(dpiX, dpiY);
    win32::PixelLayout &pixels = m_pixels;
    const auto x = [this](int twips) { return pixelsX(Twips(float(twips))); };
    const auto y = [this](int twips) { return pixelsY(Twips(float(twips))); };
    for (std::size_t i = 0; i < window::layout.size(); ++i) {
        const window::ControlSpec &row = window::layout[i];
        if (row.kind == Kind::Line) {
            pixels.lineFrom[i] = POINT{x(row.line.from.x), y(row.line.from.y)};
            pixels.lineTo[i] = POINT{x(row.line.to.x), y(row.line.to.y)};
            continue;
        }
        const int left = x(row.rect.left);
        const int top = y(row.rect.top);
        pixels.rects[i] = RECT{left, top, left + x(row.rect.width), top + y(row.rect.height)};
        if (row.kind == Kind::Form)
            pixels.client = SIZE{x(row.rect.width), y(row.rect.height)};
    }
    m_surface->makeFont(pixelsY(labelFontHeight));
}

void Win32Runtime::show(Control firstFocus)
{
    m_focus.startAt(firstFocus);
    HWND form = m_form->handle();
    ShowWindow(form, m_showCommand);
    UpdateWindow(form);
    if (GetActiveWindow() == form)
        m_focus.restore();
}

int Win32Runtime::eventLoop()
{
    MSG message{};
    BOOL received = 0;
    while ((received = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (received == -1)
            return 1;
        if (m_copy.onKeyDown(m_form->handle(), message) || m_focus.translate(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

std::string Win32Runtime::caption(Control label) const
{
    return win32::narrow(m_surface->text(win32::FormSurface::labelOf(label)));
}

// The process is DPI aware: a window pixel is a device pixel.
PlatformFacts Win32Runtime::platformFacts()
{
    return {"windows", {}, 1.0, win32::SystemFacts::systemVersion()};
}

void Win32Runtime::reportError(const std::string &message)
{
    if (showError)
        showError(win32::widen(message));
}

void Win32Runtime::finish(int status)
{
    if (m_form && m_form->handle())
        ShowWindow(m_form->handle(), SW_HIDE);
    PostQuitMessage(status);
}

void Win32Runtime::onClicked(HWND control)
{
    const auto clicked = m_controls.control(control);
    if (clicked && m_clicks[clicked->index])
        dispatch(m_clicks[clicked->index]);
}

// The close box and Alt+F4 end the program as End does; no handler runs.
void Win32Runtime::onClosed()
{
    if (!exitStatus())
        finish(0);
}

void Win32Runtime::bindClick(Control button, std::function<void()> handler)
{
    m_clicks[button.index] = std::move(handler);
}

// ---- the runtime's operations ------------------------------------------------

Twips Win32Runtime::screenWidth()
{
    return twipsX(screenMetric(SM_CXSCREEN));
}

Twips Win32Runtime::screenHeight()
{
    return twipsY(screenMetric(SM_CYSCREEN));
}

// The outer rectangle in the container's client area; the form's own is on
// the screen. A label is no window: its rectangle is the one the form paints
// it in.
RECT Win32Runtime::rectInContainer(Control control, Property property) const
{
    requireProperty(control, property);
    if (control.spec().kind == Kind::Label)
        return m_pixels.rects[control.index];
    HWND handle = m_controls.handle(control);
    RECT rect = windowRect(handle);
    if (handle != m_form->handle())
        MapWindowPoints(HWND_DESKTOP, GetParent(handle), reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

Twips Win32Runtime::left(Control control)
{
    return twipsX(rectInContainer(control, Property::Left).left);
}

Twips Win32Runtime::top(Control control)
{
    return twipsY(rectInContainer(control, Property::Top).top);
}

Twips Win32Runtime::width(Control control)
{
    const RECT rect = rectInContainer(control, Property::Width);
    return twipsX(rect.right - rect.left);
}

Twips Win32Runtime::height(Control control)
{
    const RECT rect = rectInContainer(control, Property::Height);
    return twipsY(rect.bottom - rect.top);
}

Twips Win32Runtime::formWidth()
{
    return width(window::form);
}

Twips Win32Runtime::formHeight()
{
    return height(window::form);
}

// The outer size goes to the system as asked; DefWindowProc's
// WM_WINDOWPOSCHANGING keeps it at least the minimum tracking size, which is
// what the next read reports.
void Win32Runtime::setFormWidth(Twips width)
{
    HWND form = m_form->handle();
    const RECT rect = windowRect(form);
    const int pixels = std::max(0, pixelsX(width));
    SetWindowPos(form, nullptr, 0, 0, pixels, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Runtime::setFormHeight(Twips height)
{
    HWND form = m_form->handle();
    const RECT rect = windowRect(form);
    const int pixels = std::max(0, pixelsY(height));
    SetWindowPos(form, nullptr, 0, 0, rect.right - rect.left, pixels, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Runtime::setCaption(Control control, std::string_view text)
{
    requireProperty(control, Property::Caption);
    const std::size_t label = win32::FormSurface::labelOf(control);
    m_surface->setText(label, win32::widen(text));
    m_form->labelChanged(label);
}

} // namespace rt::win32
