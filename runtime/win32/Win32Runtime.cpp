#include "Win32Runtime.h"

#include "ControlIds.h"
#include "runtime/Errors.h"

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace rt {

using window::Control;
using window::Kind;

namespace {

// Labels and lines are drawn by the form, so they must lie on the form.
consteval bool labelsAndLinesLieOnTheForm()
{
    for (const auto &row : window::layout)
        if ((row.kind == Kind::Label || row.kind == Kind::Line) && row.container != window::formName)
            return false;
    return true;
}
static_assert(labelsAndLinesLieOnTheForm(), "this runtime paints labels and lines on the form only");

// The screen's device pixels per inch along one axis; the manifest makes the
// process DPI aware, so this is the system's own setting, not a scaled 96.
int dotsPerInch(int axis)
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, axis) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    if (dpi <= 0)
        throw RuntimeError("The screen cannot be read: no display device context");
    return dpi;
}

int screenMetric(int index)
{
    const int pixels = GetSystemMetrics(index);
    if (pixels <= 0)
        throw RuntimeError("The screen cannot be read: no screen is connected");
    return pixels;
}

std::wstring widen(std::string_view text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

RECT windowRect(HWND window)
{
    RECT rect{};
    if (!GetWindowRect(window, &rect))
        throw RuntimeError("The window's position cannot be read");
    return rect;
}

HMENU childId(Control control)
{
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(win32::controlId(control)));
}

std::optional<Control> controlFromId(int id)
{
    const int index = id - win32::firstControlId;
    if (index < 0 || index >= static_cast<int>(window::layout.size()))
        return std::nullopt;
    return Control{static_cast<std::size_t>(index)};
}

HBRUSH faceBrush()
{
    return GetSysColorBrush(COLOR_BTNFACE);
}

// The font dialogs use: its point size scales with the DPI as the twips
// rectangles do, so every report text fits its label at every DPI.
HFONT createMessageFont()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return CreateFontIndirectW(&metrics.lfMessageFont);
    return nullptr;
}

void showErrorBox(HWND owner, const std::wstring &message)
{
    MessageBoxW(owner, message.c_str(), L"coordboard", MB_OK | MB_ICONERROR);
}

} // namespace

int reportStartFailure(const std::exception &error)
{
    CommonRuntime::writeErrorLine(error.what());
    showErrorBox(nullptr, widen(error.what()));
    return 1;
}

Win32Runtime::ComApartment::ComApartment()
    : initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
{
}

Win32Runtime::ComApartment::~ComApartment()
{
    if (initialised)
        CoUninitialize();
}

Win32Runtime::Win32Runtime(HINSTANCE instance, int showCommand) : m_instance(instance), m_showCommand(showCommand)
{
    showError = [this](const std::wstring &message) {
        showErrorBox(m_form && IsWindowVisible(m_form) ? m_form : nullptr, message);
    };
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    try {
        build();
    } catch (...) {
        destroy();
        throw;
    }
}

Win32Runtime::~Win32Runtime()
{
    destroy();
}

void Win32Runtime::destroy()
{
    if (m_form) {
        // Nothing reaches this object while the windows go away.
        SetWindowLongPtrW(m_form, GWLP_USERDATA, 0);
        DestroyWindow(m_form);
        m_form = nullptr;
    }
    m_windows.fill(nullptr);
    if (m_font) {
        DeleteObject(m_font);
        m_font = nullptr;
    }
}

void Win32Runtime::registerClasses()
{
    WNDCLASSEXW form{};
    form.cbSize = sizeof(form);
    form.lpfnWndProc = formProcedure;
    form.hInstance = m_instance;
    form.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    form.lpszClassName = win32::formClassName;

    WNDCLASSEXW picture{};
    picture.cbSize = sizeof(picture);
    picture.lpfnWndProc = pictureProcedure;
    picture.hInstance = m_instance;
    picture.hCursor = form.hCursor;
    picture.lpszClassName = win32::pictureClassName;

    for (const WNDCLASSEXW *windowClass : {&form, &picture}) {
        // A second runtime in the same process finds its classes registered.
        if (!RegisterClassExW(windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            throw RuntimeError("The window class cannot be registered");
    }
}

// One loop over the layout. Each child goes to the bottom of its siblings as it
// is made, so the table's order (topmost first) becomes the stacking order.
void Win32Runtime::build()
{
    registerClasses();
    takeScale(dotsPerInch(LOGPIXELSX), dotsPerInch(LOGPIXELSY));
    m_font = createMessageFont();

    for (std::size_t i = 0; i < window::layout.size(); ++i) {
        const Control control{i};
        const window::ControlSpec &row = control.spec();
        if (row.kind == Kind::Form) {
            createForm(row);
            m_windows[i] = m_form;
            continue;
        }
        if (row.kind == Kind::Line)
            continue; // painted by the form, see drawLines
        HWND child = createChild(control, m_windows[window::find(row.container)->index]);
        SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_windows[i] = child;
    }
    for (const Control control : window::tabOrder)
        m_tabOrder.push_back(m_windows[control.index]);
}

void Win32Runtime::createForm(const window::ControlSpec &row)
{
    constexpr DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT outer{0, 0, pixelsX(Twips(float(row.rect.width))), pixelsY(Twips(float(row.rect.height)))};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    // WM_NCCREATE stores m_form.
    CreateWindowExW(0, win32::formClassName, widen(row.caption).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                    outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, m_instance, this);
    if (!m_form)
        throw RuntimeError("The window cannot be created");
}

HWND Win32Runtime::createChild(Control control, HWND container)
{
    const window::ControlSpec &row = control.spec();
    const int x = pixelsX(Twips(float(row.rect.left)));
    const int y = pixelsY(Twips(float(row.rect.top)));
    const int width = pixelsX(Twips(float(row.rect.width)));
    const int height = pixelsY(Twips(float(row.rect.height)));
    constexpr DWORD childStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

    HWND child = nullptr;
    switch (row.kind) {
    case Kind::Button:
        child = CreateWindowExW(0, L"BUTTON", widen(row.caption).c_str(), childStyle | WS_TABSTOP | BS_PUSHBUTTON,
                                x, y, width, height, container, childId(control), m_instance, nullptr);
        break;
    case Kind::PictureBox:
        // The box's client edge is the sunken border; children go inside it.
        child = CreateWindowExW(WS_EX_CLIENTEDGE, win32::pictureClassName, L"",
                                childStyle | WS_TABSTOP | WS_CLIPCHILDREN, x, y, width, height, container,
                                childId(control), m_instance, const_cast<win32::Bitmap *>(&picture(row.picture)));
        break;
    case Kind::Label:
        // A real static keeps its text for WM_GETTEXT and accessibility; the
        // form draws it (WM_DRAWITEM) so lines above it in the table stay on top.
        child = CreateWindowExW(0, L"STATIC", widen(row.caption).c_str(), childStyle | SS_OWNERDRAW, x, y, width,
                                height, container, childId(control), m_instance, nullptr);
        break;
    case Kind::Form:
    case Kind::Line:
        break;
    }
    if (!child)
        throw RuntimeError("The control " + quoted(row.name) + " cannot be created");
    if (m_font)
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    return child;
}

const win32::Bitmap &Win32Runtime::picture(window::Picture which)
{
    auto found = m_pictures.find(which);
    if (found == m_pictures.end()) {
        const wchar_t *name = which == window::Picture::A ? L"PICTURE_A" : L"PICTURE_B";
        found = m_pictures.emplace(which, win32::decodePictureResource(m_instance, name)).first;
    }
    return found->second;
}

// ---- window procedures ---------------------------------------------------

LRESULT CALLBACK Win32Runtime::formProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Win32Runtime *self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<Win32Runtime *>(reinterpret_cast<const CREATESTRUCTW *>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->m_form = window;
    } else {
        self = reinterpret_cast<Win32Runtime *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->onMessage(message, wParam, lParam);
}

LRESULT Win32Runtime::onMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        onPaint();
        return 0;
    case WM_DRAWITEM:
        onDrawLabel(*reinterpret_cast<const DRAWITEMSTRUCT *>(lParam));
        return TRUE;
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_ACTIVATE:
        onActivate(LOWORD(wParam) != WA_INACTIVE);
        return 0;
    case WM_SETFOCUS:
        restoreFocus();
        return 0;
    case WM_CLOSE:
        onClose();
        return 0;
    default:
        return DefWindowProcW(m_form, message, wParam, lParam);
    }
}

void Win32Runtime::onPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_form, &paint);
    drawLines(dc, window::layout.size(), POINT{0, 0});
    EndPaint(m_form, &paint);
}

// Draws every line that lies above the given row of the table, with the
// form's client point origin at (0, 0) of the device context.
void Win32Runtime::drawLines(HDC dc, std::size_t above, POINT origin) const
{
    const COLORREF colour = GetSysColor(COLOR_WINDOWTEXT);
    HPEN pen = CreatePen(PS_SOLID, 0, colour);
    HGDIOBJ previous = SelectObject(dc, pen);
    for (std::size_t i = 0; i < above; ++i) {
        const window::ControlSpec &row = window::layout[i];
        if (row.kind != Kind::Line)
            continue;
        const POINT from{pixelsX(Twips(float(row.line.from.x))) - origin.x,
                         pixelsY(Twips(float(row.line.from.y))) - origin.y};
        const POINT to{pixelsX(Twips(float(row.line.to.x))) - origin.x,
                       pixelsY(Twips(float(row.line.to.y))) - origin.y};
        MoveToEx(dc, from.x, from.y, nullptr);
        LineTo(dc, to.x, to.y);
        SetPixelV(dc, to.x, to.y, colour); // LineTo leaves out the last point
    }
    SelectObject(dc, previous);
    DeleteObject(pen);
}

void Win32Runtime::onDrawLabel(const DRAWITEMSTRUCT &item)
{
    const auto control = controlFromId(static_cast<int>(item.CtlID));
    if (item.CtlType != ODT_STATIC || !control)
        return;
    HDC dc = item.hDC;
    RECT rect = item.rcItem;
    FillRect(dc, &rect, faceBrush());

    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(item.hwndItem)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(item.hwndItem, text.data(), static_cast<int>(text.size()))));
    HGDIOBJ previousFont = SelectObject(dc, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, previousFont);

    const RECT placed = rectInContainer(item.hwndItem);
    drawLines(dc, control->index, POINT{placed.left, placed.top});
}

void Win32Runtime::onCommand(int id, int code)
{
    const auto control = controlFromId(id);
    if (code != BN_CLICKED || !control || !m_clicks[control->index])
        return;
    dispatch(m_clicks[control->index]);
}

// Focus follows the window in and out as a dialog's does.
void Win32Runtime::onActivate(bool active)
{
    if (!active) {
        HWND focus = GetFocus();
        if (focus && IsChild(m_form, focus))
            m_lastFocus = focus;
        return;
    }
    if (!IsIconic(m_form))
        restoreFocus();
}

void Win32Runtime::restoreFocus()
{
    if (m_lastFocus && IsWindow(m_lastFocus) && IsChild(m_form, m_lastFocus))
        SetFocus(m_lastFocus);
    else if (!m_tabOrder.empty())
        SetFocus(m_tabOrder.front());
}

// The close box and Alt+F4 end the program as End does; no handler runs.
void Win32Runtime::onClose()
{
    if (!exitStatus())
        finish(0);
}

LRESULT CALLBACK Win32Runtime::pictureProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW *>(lParam)->lpCreateParams));
        break;
    case WM_ERASEBKGND:
        return 1; // WM_PAINT covers every pixel
    case WM_PAINT:
        paintPicture(window);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(window);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The picture unscaled from the client's top-left corner, cut off at the
// border; the button face where the picture ends; the focus mark on top.
void Win32Runtime::paintPicture(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    const int saved = SaveDC(dc);
    const auto *bitmap = reinterpret_cast<const win32::Bitmap *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (bitmap && bitmap->handle()) {
        const int width = std::min<int>(client.right, bitmap->size().cx);
        const int height = std::min<int>(client.bottom, bitmap->size().cy);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ previous = SelectObject(source, bitmap->handle());
        BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
        SelectObject(source, previous);
        DeleteDC(source);
        ExcludeClipRect(dc, 0, 0, width, height);
    }
    FillRect(dc, &client, faceBrush());
    RestoreDC(dc, saved);
    if (GetFocus() == window)
        DrawFocusRect(dc, &client);
    EndPaint(window, &paint);
}

// ---- keyboard ------------------------------------------------------------

// Tab and Shift+Tab follow the tab indexes, which differ from the stacking
// order, so the runtime moves the focus itself instead of IsDialogMessage.
// Enter clicks the focused button, as Space does.
bool Win32Runtime::preTranslate(const MSG &message)
{
    if (message.message != WM_KEYDOWN || !m_form || (message.hwnd != m_form && !IsChild(m_form, message.hwnd)))
        return false;
    if (message.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        moveFocus(GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    if (message.wParam == VK_RETURN) {
        const auto control = controlFromId(GetDlgCtrlID(message.hwnd));
        if (control && control->spec().kind == Kind::Button && m_windows[control->index] == message.hwnd) {
            SendMessageW(message.hwnd, BM_CLICK, 0, 0);
            return true;
        }
    }
    return false;
}

void Win32Runtime::moveFocus(bool backwards)
{
    const int count = static_cast<int>(m_tabOrder.size());
    const auto found = std::find(m_tabOrder.begin(), m_tabOrder.end(), GetFocus());
    const int current = found == m_tabOrder.end() ? (backwards ? 0 : -1) : static_cast<int>(found - m_tabOrder.begin());
    for (int step = 1; step <= count; ++step) {
        const int next = ((current + (backwards ? -step : step)) % count + count) % count;
        HWND candidate = m_tabOrder[static_cast<std::size_t>(next)];
        if (IsWindowVisible(candidate) && IsWindowEnabled(candidate)) {
            SetFocus(candidate);
            m_lastFocus = candidate;
            break;
        }
    }
    // The keyboard is in use: show focus marks from now on.
    SendMessageW(m_form, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

// ---- running ---------------------------------------------------------------

void Win32Runtime::reportError(const std::string &message)
{
    if (showError)
        showError(widen(message));
}

void Win32Runtime::finish(int status)
{
    if (m_form)
        ShowWindow(m_form, SW_HIDE);
    PostQuitMessage(status);
}

void Win32Runtime::show(Control firstFocus)
{
    m_lastFocus = m_windows[firstFocus.index];
    ShowWindow(m_form, m_showCommand);
    UpdateWindow(m_form);
    if (GetActiveWindow() == m_form)
        restoreFocus();
}

int Win32Runtime::eventLoop()
{
    MSG message{};
    BOOL received = 0;
    while ((received = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (received == -1)
            return 1;
        if (preTranslate(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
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

HWND Win32Runtime::checkedWindow(Control control, Property property) const
{
    requireProperty(control, property);
    return m_windows[control.index];
}

// The window's outer rectangle in its container's client area; the form's
// own rectangle is on the screen.
RECT Win32Runtime::rectInContainer(HWND handle) const
{
    RECT rect = windowRect(handle);
    if (handle != m_form)
        MapWindowPoints(HWND_DESKTOP, GetParent(handle), reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

Twips Win32Runtime::left(Control control)
{
    return twipsX(rectInContainer(checkedWindow(control, Property::Left)).left);
}

Twips Win32Runtime::top(Control control)
{
    return twipsY(rectInContainer(checkedWindow(control, Property::Top)).top);
}

Twips Win32Runtime::width(Control control)
{
    const RECT rect = rectInContainer(checkedWindow(control, Property::Width));
    return twipsX(rect.right - rect.left);
}

Twips Win32Runtime::height(Control control)
{
    const RECT rect = rectInContainer(checkedWindow(control, Property::Height));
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
    const RECT rect = windowRect(m_form);
    const int pixels = std::max(0, pixelsX(width));
    SetWindowPos(m_form, nullptr, 0, 0, pixels, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Runtime::setFormHeight(Twips height)
{
    const RECT rect = windowRect(m_form);
    const int pixels = std::max(0, pixelsY(height));
    SetWindowPos(m_form, nullptr, 0, 0, rect.right - rect.left, pixels, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Runtime::setCaption(Control control, std::string_view text)
{
    requireProperty(control, Property::Caption);
    HWND label = m_windows[control.index];
    if (!SetWindowTextW(label, widen(text).c_str()))
        throw RuntimeError("Out of memory");
    InvalidateRect(label, nullptr, FALSE);
}

void Win32Runtime::bindClick(Control button, std::function<void()> handler)
{
    m_clicks[button.index] = std::move(handler);
}

} // namespace rt
