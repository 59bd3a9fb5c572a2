#pragma once

#include <windows.h>

namespace rt::win32 {

// The window procedure of a class whose every window belongs to one object
// of Owner, handed to CreateWindowEx as its last argument. From WM_NCCREATE
// the object sits in the window's GWLP_USERDATA, knows its handle
// (Owner::m_handle) and gets every message through Owner::onMessage, up to
// and including WM_NCDESTROY; after that, or once the owner has emptied the
// slot, messages go to DefWindowProc. Owner befriends its specialisation.
template <class Owner> LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto *created = static_cast<Owner *>(reinterpret_cast<const CREATESTRUCTW *>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        created->m_handle = window;
    }
    auto *owner = reinterpret_cast<Owner *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!owner)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return owner->onMessage(message, wParam, lParam);
}

} // namespace rt::win32
