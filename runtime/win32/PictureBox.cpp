/*
 * Registers the picture box's window class, creates its windows and paints them: the picture from
 * the top-left corner, the button face over the rest of the client area, and a focus mark while
 * the box has focus. Focus changes repaint the box, a click focuses it, and after WM_NCDESTROY the
 * handle is cleared so later picture changes touch no window.
 */
#include "PictureBox.h"

#include "ControlIds.h"

namespace rt::win32 {

ATOM PictureBox::registerClass(HINSTANCE instance)
{
    WNDCLASSEXW picture{};
    picture.cbSize = sizeof(picture);
    picture.lpfnWndProc = windowProcedure<PictureBox>;
    picture.hInstance = instance;
    picture.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    picture.lpszClassName = pictureClassName;
    return RegisterClassExW(&picture);
}

HWND PictureBox::create(HINSTANCE instance, HWND container, const RECT &rect, int id)
{
    // The box's client edge is the sunken border; children go inside it.
    constexpr DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | WS_CLIPCHILDREN;
    return CreateWindowExW(WS_EX_CLIENTEDGE, pictureClassName, L"", style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, container, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           instance, this);
}

// Hidden, the box is painted whole when it is shown.
void PictureBox::setPicture(const TiledPicture *picture)
{
    m_picture = picture;
    if (m_handle && IsWindowVisible(m_handle))
        InvalidateRect(m_handle, nullptr, FALSE);
}

LRESULT PictureBox::onMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // WM_PAINT covers every pixel
    case WM_PAINT:
        onPaint();
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        onFocusChanged();
        return 0;
    case WM_LBUTTONDOWN:
        onLeftButtonDown();
        return 0;
    case WM_NCDESTROY:
        onNcDestroy();
        return 0;
    default:
        return DefWindowProcW(m_handle, message, wParam, lParam);
    }
}

void PictureBox::onPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_handle, &paint);
    RECT client{};
    GetClientRect(m_handle, &client);
    // The exclusion below is undone by RestoreDC, so the focus mark can be drawn across the
    // picture as well.
    const int saved = SaveDC(dc);
    if (m_picture) {
        const SIZE painted = m_picture->paint(dc, SIZE{client.right, client.bottom}, paint.rcPaint);
        ExcludeClipRect(dc, 0, 0, painted.cx, painted.cy);
    }
    // Example: with a client area of 300 by 200 and a picture painted 250 by 200, the fill reaches
    // only the strip from x 250 to 300.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RestoreDC(dc, saved);
    if (GetFocus() == m_handle)
        DrawFocusRect(dc, &client);
    EndPaint(m_handle, &paint);
}

void PictureBox::onFocusChanged()
{
    // The whole box is repainted, so the mark drawn by onPaint appears or disappears with the
    // focus.
    InvalidateRect(m_handle, nullptr, FALSE);
}

void PictureBox::onLeftButtonDown()
{
    SetFocus(m_handle);
}

void PictureBox::onNcDestroy()
{
    DefWindowProcW(m_handle, WM_NCDESTROY, 0, 0);
    // Cleared after the default handling, so setPicture no longer invalidates a destroyed window.
    m_handle = nullptr;
}

} // namespace rt::win32
