#pragma once

#include "TiledPicture.h"
#include "WindowProcedure.h"

#include <windows.h>

namespace rt::win32 {

// A picture box's window: its picture unscaled from the client's top-left
// corner, cut off at the sunken border, the button face where the picture
// ends, and a focus mark. One object per box, found through GWLP_USERDATA.
class PictureBox {
public:
    static ATOM registerClass(HINSTANCE instance);

    // Creates the box's window as a child of the container. nullptr when the
    // system refuses (GetLastError tells why).
    HWND create(HINSTANCE instance, HWND container, const RECT &rect, int id);

    // The picture shown from the next paint on; nullptr shows none.
    void setPicture(const TiledPicture *picture);

private:
    friend LRESULT CALLBACK windowProcedure<PictureBox>(HWND, UINT, WPARAM, LPARAM);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void onPaint();
    void onFocusChanged();
    void onLeftButtonDown();
    void onNcDestroy();

    HWND m_handle = nullptr;
    const TiledPicture *m_picture = nullptr;
};

} // namespace rt::win32
