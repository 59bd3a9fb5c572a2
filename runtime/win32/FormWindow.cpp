#include "FormWindow.h"

#include "AccessibilityLibraries.h"
#include "ControlIds.h"
#include "FormAccessible.h"
#include "ResourceIds.h"
#include "SystemLibrary.h"
#include "Text.h"
#include "runtime/Errors.h"

#include <exception>

namespace rt::win32 {

ATOM FormWindow::registerClass(HINSTANCE instance)
{
    WNDCLASSEXW form{};
    form.cbSize = sizeof(form);
    form.lpfnWndProc = windowProcedure<FormWindow>;
    form.hInstance = instance;
    form.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(COORDBOARD_ICON), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
    form.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(COORDBOARD_ICON), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                 LR_SHARED));
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    form.lpszClassName = formClassName;
    return RegisterClassExW(&form);
}

FormWindow::FormWindow(FormSurface &surface, FocusChain &focus, Callbacks callbacks)
    : m_surface(surface), m_focus(focus), m_callbacks(std::move(callbacks))
{
}

FormWindow::~FormWindow()
{
    if (m_handle) {
        // Nothing reaches this object while the windows go away.
        SetWindowLongPtrW(m_handle, GWLP_USERDATA, 0);
        DestroyWindow(m_handle);
        m_handle = nullptr;
    }
    onNcDestroy();
    if (m_comInitialised)
        m_libraries->coUninitialize();
}

namespace {

constexpr DWORD formStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

} // namespace

// No size yet: a window of none lies on the monitor its corner is on, the
// one the system chose (CW_USEDEFAULT follows what the program's starter
// asked for, STARTUPINFO's position or monitor).
void FormWindow::create(HINSTANCE instance, std::string_view caption)
{
    m_createError.clear();
    HWND created = CreateWindowExW(0, formClassName, widen(caption).c_str(), formStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                   0, 0, nullptr, nullptr, instance, this);
    if (created)
        return;
    const DWORD code = GetLastError();
    // A failure after WM_NCCREATE has passed WM_NCDESTROY: no handle is left here.
    m_handle = nullptr;
    throw RuntimeError(m_createError.empty()
                           ? "The window cannot be created (system error " + std::to_string(code) + ")"
                           : m_createError);
}

// AdjustWindowRectEx gives the frame at the system's DPI, which is not the
// frame of a window on a monitor of another scale; the DPI-aware one exists
// from Windows 10 1607. Either is a prediction: the client area the system
// then reports decides, and a difference left is made up once.
void FormWindow::setClientSize(SIZE client, UINT dpi)
{
    static SystemLibrary user32(L"user32.dll");
    const auto adjustForDpi =
        user32.function<BOOL WINAPI(RECT *, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    RECT outer{0, 0, client.cx, client.cy};
    if (!(adjustForDpi && adjustForDpi(&outer, formStyle, FALSE, 0, dpi)))
        AdjustWindowRectEx(&outer, formStyle, FALSE, 0);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    resize(width, height);
    RECT got{};
    if (!GetClientRect(m_handle, &got))
        return;
    const int moreX = client.cx - (got.right - got.left);
    const int moreY = client.cy - (got.bottom - got.top);
    if (moreX != 0 || moreY != 0)
        resize(width + moreX, height + moreY);
}

void FormWindow::resize(int width, int height)
{
    SetWindowPos(m_handle, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A hidden window is painted whole when it is shown: the load's captions
// need no repaint of their own (under Wine each would be a server call).
void FormWindow::labelChanged(std::size_t label)
{
    if (!m_handle)
        return;
    if (IsWindowVisible(m_handle))
        InvalidateRect(m_handle, &m_surface.rect(label), FALSE);
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, m_handle, OBJID_CLIENT, static_cast<LONG>(label + 1));
}

LRESULT FormWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return onCreate();
    case WM_PAINT:
        onPaint();
        return 0;
    case WM_COMMAND:
        onCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_ACTIVATE:
        onActivate(LOWORD(wParam) != WA_INACTIVE);
        return 0;
    case WM_SETFOCUS:
        m_focus.restore();
        return 0;
    case WM_CLOSE:
        onClose();
        return 0;
    case WM_GETOBJECT:
        return onGetObject(wParam, lParam);
    case WM_CONTEXTMENU:
        if (m_callbacks.contextMenu)
            m_callbacks.contextMenu(lParam);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        if (m_callbacks.mouse)
            m_callbacks.mouse(message, wParam, lParam);
        return DefWindowProcW(m_handle, message, wParam, lParam);
    case WM_NCDESTROY: {
        HWND window = m_handle;
        onNcDestroy();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    default:
        return DefWindowProcW(m_handle, message, wParam, lParam);
    }
}

// Nothing may escape into the system's frames: an error fails the creation
// and create() raises it.
LRESULT FormWindow::onCreate()
{
    try {
        m_callbacks.build(m_handle);
        return 0;
    } catch (const std::exception &error) {
        m_createError = error.what();
    } catch (...) {
        m_createError = "The window cannot be created";
    }
    return -1;
}

void FormWindow::onPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_handle, &paint);
    m_surface.paint(dc, paint.rcPaint);
    EndPaint(m_handle, &paint);
}

void FormWindow::onCommand(HWND control, int code)
{
    if (code == BN_CLICKED && control)
        m_callbacks.clicked(control);
}

// Focus follows the window in and out as a dialog's does.
void FormWindow::onActivate(bool active)
{
    if (!active)
        m_focus.remember();
    else if (!IsIconic(m_handle))
        m_focus.restore();
}

void FormWindow::onClose()
{
    m_callbacks.closed();
}

LRESULT FormWindow::onGetObject(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT))
        return DefWindowProcW(m_handle, WM_GETOBJECT, wParam, lParam);
    if (!m_libraries)
        m_libraries = AccessibilityLibraries::get();
    if (!m_libraries)
        return DefWindowProcW(m_handle, WM_GETOBJECT, wParam, lParam);
    if (!m_accessible) {
        if (!m_comInitialised) {
            const HRESULT com = m_libraries->coInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
            m_comInitialised = SUCCEEDED(com);
        }
        IAccessible *standard = nullptr;
        if (FAILED(m_libraries->createStdAccessibleObject(m_handle, OBJID_CLIENT, __uuidof(IAccessible),
                                                          reinterpret_cast<void **>(&standard))))
            return DefWindowProcW(m_handle, WM_GETOBJECT, wParam, lParam);
        m_accessible = new FormAccessible(m_handle, m_surface, standard, *m_libraries);
        standard->Release();
    }
    return m_libraries->lresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible *>(m_accessible));
}

// The window is gone: its accessible object stops reading this one.
void FormWindow::onNcDestroy()
{
    m_handle = nullptr;
    if (m_accessible) {
        m_accessible->disconnect();
        m_libraries->coDisconnectObject(static_cast<IAccessible *>(m_accessible), 0);
        m_accessible->Release();
        m_accessible = nullptr;
    }
}

} // namespace rt::win32
