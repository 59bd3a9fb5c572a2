#include "Win32Runtime.h"

#include "SystemLibrary.h"
#include "Text.h"
#include "runtime/Errors.h"

#include <algorithm>
#include <cmath>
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
struct MonitorDpi {
    int x;
    int y;
    std::string source;
};

MonitorDpi dotsPerInch(HMONITOR monitor)
{
    static SystemLibrary shcore(L"shcore.dll");
    const auto forMonitor = shcore.function<HRESULT WINAPI(HMONITOR, int, UINT *, UINT *)>("GetDpiForMonitor");
    constexpr int effectiveDpi = 0; // MDT_EFFECTIVE_DPI
    UINT x = 0;
    UINT y = 0;
    if (forMonitor && monitor && SUCCEEDED(forMonitor(monitor, effectiveDpi, &x, &y)) && x > 0 && y > 0)
        return {int(x), int(y), "GetDpiForMonitor, the effective DPI of the monitor the window opened on"};
    // Before Windows 8.1 only the system's DPI exists.
    HDC screen = GetDC(nullptr);
    const int dpiX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    const int dpiY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    if (dpiX <= 0 || dpiY <= 0)
        throw RuntimeError("The screen cannot be read: no display device context");
    return {dpiX, dpiY,
            std::string("GetDeviceCaps LOGPIXELSX/LOGPIXELSY, the system's DPI: ")
                + (forMonitor ? "GetDpiForMonitor gave none for the window's monitor"
                              : "this Windows has no GetDpiForMonitor")};
}

std::optional<MONITORINFOEXW> monitorInfo(HMONITOR monitor)
{
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return std::nullopt;
    return info;
}

// The monitor's size in millimetres as its device context tells it (from
// the monitor's EDID on Windows). Wine 8 makes the millimetres up from the
// logical DPI (3840 pixels at 144 dpi: 677 mm, whatever X says): millimetres
// that only give the logical DPI back measure nothing and are left out.
std::optional<std::pair<double, double>> physicalDotsPerInch(HMONITOR monitor)
{
    const std::optional<MONITORINFOEXW> info = monitorInfo(monitor);
    if (!info)
        return std::nullopt;
    HDC dc = CreateDCW(info->szDevice, nullptr, nullptr, nullptr);
    if (!dc)
        return std::nullopt;
    const int millimetresX = GetDeviceCaps(dc, HORZSIZE);
    const int millimetresY = GetDeviceCaps(dc, VERTSIZE);
    const int logicalX = GetDeviceCaps(dc, LOGPIXELSX);
    const int logicalY = GetDeviceCaps(dc, LOGPIXELSY);
    DeleteDC(dc);
    if (millimetresX <= 0 || millimetresY <= 0)
        return std::nullopt;
    const RECT &rect = info->rcMonitor;
    const int pixelsX = rect.right - rect.left;
    const int pixelsY = rect.bottom - rect.top;
    const auto fromLogical = [](int millimetres, int pixels, int logical) {
        return logical > 0 && std::abs(millimetres - pixels * 25.4 / logical) < 1.0;
    };
    if (fromLogical(millimetresX, pixelsX, logicalX) && fromLogical(millimetresY, pixelsY, logicalY))
        return std::nullopt;
    return std::pair(pixelsX * 25.4 / millimetresX, pixelsY * 25.4 / millimetresY);
}

// Whether Windows scales the window: the awareness the manifest asked for,
// as the system granted it to the thread that made the window.
std::string scaleSource()
{
    static SystemLibrary user32(L"user32.dll");
    const auto context = user32.function<HANDLE WINAPI()>("GetThreadDpiAwarenessContext");
    const auto awareness = user32.function<int WINAPI(HANDLE)>("GetAwarenessFromDpiAwarenessContext");
    if (context && awareness) {
        switch (awareness(context())) {
        case 2: // DPI_AWARENESS_PER_MONITOR_AWARE
            return "Windows scales nothing: the process is aware of each monitor's DPI";
        case 1: // DPI_AWARENESS_SYSTEM_AWARE
            return "Windows scales nothing on a monitor at the system's DPI: the process is aware of that DPI only";
        case 0: // DPI_AWARENESS_UNAWARE
            return "Windows scales the window from 96 dpi: the process is not DPI aware";
        default:
            break;
        }
    }
    return IsProcessDPIAware() ? "Windows scales nothing: the process is DPI aware (IsProcessDPIAware)"
                               : "Windows scales the window from 96 dpi: the process is not DPI aware";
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

// The frame as the window has it: its outer rectangle around its client
// area, both on the screen.
std::optional<PlatformFacts::Frame::Margins> frameOf(HWND window)
{
    RECT outer{};
    RECT client{};
    POINT origin{0, 0};
    if (!GetWindowRect(window, &outer) || !GetClientRect(window, &client) || !ClientToScreen(window, &origin))
        return std::nullopt;
    return PlatformFacts::Frame::Margins{int(origin.x - outer.left), int(origin.y - outer.top),
                                         int(outer.right - (origin.x + client.right)),
                                         int(outer.bottom - (origin.y + client.bottom))};
}

void showErrorBox(HWND owner, const std::wstring &message)
{
    MessageBoxW(owner, message.c_str(), L"coordboard", MB_OK | MB_ICONERROR);
}

// The label font's size: 7 points, 140 twips (see FormSurface).
constexpr Twips labelFontHeight{140.0f};

} // namespace

Win32Runtime::Win32Runtime(HINSTANCE instance, int showCommand)
    : m_instance(instance), m_showCommand(showCommand),
      m_controls(instance), m_copy([this](ReportFormat format) -> std::optional<std::wstring> {
          const std::optional<std::string> text = reportText(format, "\r\n");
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
                       [this](UINT message, WPARAM wParam, LPARAM lParam) { m_tips.relay(message, wParam, lParam); },
                   });
    m_form->create(m_instance, window::form.spec().caption);
    m_form->setClientSize(m_pixels.client, UINT(dotsPerInchY()));
    m_frame = frameOf(m_form->handle());
    m_focus.attach(m_form->handle(), m_controls.inTabOrder());
    m_controls.setPictures([this](window::Picture picture) { return m_pictures.find(picture); });
}

Win32Runtime::~Win32Runtime() = default;

// The scale of the run from the monitor the new window lies on, and with it
// the whole table in device pixels and the label font.
void Win32Runtime::takeLayout(HWND form)
{
    m_dpiMonitor = MonitorFromWindow(form, MONITOR_DEFAULTTONEAREST);
    const MonitorDpi dpi = dotsPerInch(m_dpiMonitor);
    takeScale(dpi.x, dpi.y);
    m_dpiSource = dpi.source;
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
    m_tips.attach(m_instance, form, m_pixels.client.cx / 2);
    describeLabels();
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
    PlatformFacts facts;
    facts.platform = "windows";
    facts.toolkit = win32::SystemFacts::systemVersion();
    facts.dpi.x = dotsPerInchX();
    facts.dpi.y = dotsPerInchY();
    facts.dpi.source = m_dpiSource;
    facts.dpi.outputScale = 1.0;
    facts.dpi.scaleSource = scaleSource();
    if (const auto physical = physicalDotsPerInch(m_dpiMonitor)) {
        facts.dpi.physicalX = physical->first;
        facts.dpi.physicalY = physical->second;
    }
    facts.monitor = measuredMonitor();
    const std::optional<std::string> wine = win32::SystemFacts::wineVersion();
    facts.manager = {PlatformFacts::Manager::Kind::Named, wine ? "Wine " + *wine : "Windows", "window system"};
    facts.frame = {m_frame, m_frame ? "GetWindowRect around GetClientRect, once the window was sized"
                                    : "GetWindowRect or GetClientRect failed"};
    if (m_smallestWidth && m_smallestHeight) {
        facts.smallestClient = PlatformFacts::Smallest{*m_smallestWidth, *m_smallestHeight};
        facts.smallestSource = "what Windows kept of a smaller request: its minimum tracking size"
                               " (WM_GETMINMAXINFO) less the frame";
    }
    return facts;
}

// m40 measures SM_CXSCREEN by SM_CYSCREEN, the primary monitor, wherever the
// window opened.
PlatformFacts::Monitor Win32Runtime::measuredMonitor() const
{
    PlatformFacts::Monitor measured;
    measured.chosen = "the primary monitor, which SM_CXSCREEN and SM_CYSCREEN measure";
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    const std::optional<MONITORINFOEXW> info = monitorInfo(primary);
    if (!info) {
        measured.width = GetSystemMetrics(SM_CXSCREEN);
        measured.height = GetSystemMetrics(SM_CYSCREEN);
        measured.chosen.append("; GetMonitorInfo gave none of it");
        return measured;
    }
    const RECT &rect = info->rcMonitor;
    measured = {win32::narrow(info->szDevice), int(rect.left), int(rect.top), int(rect.right - rect.left),
                int(rect.bottom - rect.top), measured.chosen, true};
    if (m_dpiMonitor && m_dpiMonitor != primary) {
        const std::optional<MONITORINFOEXW> opened = monitorInfo(m_dpiMonitor);
        measured.chosen.append("; the window opened on ")
            .append(opened ? win32::narrow(opened->szDevice) : "another monitor")
            .append(", whose DPI the run took");
    }
    return measured;
}

void Win32Runtime::describeLabels()
{
    const std::vector<std::string> descriptions = labelDescriptions();
    for (std::size_t i = 0; i < descriptions.size(); ++i) {
        const std::wstring text = win32::widen(descriptions[i]);
        const std::size_t label = win32::FormSurface::labelOf(window::reportLabels[i]);
        m_surface->setDescription(label, text);
        m_tips.set(UINT(label + 1), m_surface->rect(label), text);
    }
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
    if (clicked && m_clicks[clicked->index] && dispatch(m_clicks[clicked->index]))
        describeLabels();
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
// what the next read reports. The client size kept of a smaller request is
// noted for the report.
void Win32Runtime::setFormWidth(Twips width)
{
    HWND form = m_form->handle();
    const RECT rect = windowRect(form);
    const int pixels = std::max(0, pixelsX(width));
    SetWindowPos(form, nullptr, 0, 0, pixels, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT kept = windowRect(form);
    RECT client{};
    if (pixels < kept.right - kept.left && GetClientRect(form, &client))
        m_smallestWidth = client.right - client.left;
}

void Win32Runtime::setFormHeight(Twips height)
{
    HWND form = m_form->handle();
    const RECT rect = windowRect(form);
    const int pixels = std::max(0, pixelsY(height));
    SetWindowPos(form, nullptr, 0, 0, rect.right - rect.left, pixels, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT kept = windowRect(form);
    RECT client{};
    if (pixels < kept.bottom - kept.top && GetClientRect(form, &client))
        m_smallestHeight = client.bottom - client.top;
}

void Win32Runtime::setCaption(Control control, std::string_view text)
{
    requireProperty(control, Property::Caption);
    const std::size_t label = win32::FormSurface::labelOf(control);
    m_surface->setText(label, win32::widen(text));
    m_form->labelChanged(label);
}

} // namespace rt::win32
