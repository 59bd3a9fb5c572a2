#include "FocusChain.h"

#include <algorithm>

namespace rt::win32 {

void FocusChain::attach(HWND form, const std::array<HWND, window::tabOrder.size()> &order)
{
    m_form = form;
    m_order = order;
}

void FocusChain::startAt(window::Control control)
{
    const auto found = std::find(window::tabOrder.begin(), window::tabOrder.end(), control);
    if (found != window::tabOrder.end())
        m_last = m_order[static_cast<std::size_t>(found - window::tabOrder.begin())];
}

void FocusChain::remember()
{
    HWND focus = GetFocus();
    if (focus && IsChild(m_form, focus))
        m_last = focus;
}

void FocusChain::restore()
{
    if (m_last && IsWindow(m_last) && IsChild(m_form, m_last))
        SetFocus(m_last);
    else if (m_order.front())
        SetFocus(m_order.front());
}

bool FocusChain::translate(const MSG &message)
{
    if (message.message != WM_KEYDOWN || !m_form || (message.hwnd != m_form && !IsChild(m_form, message.hwnd)))
        return false;
    if (message.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        move(GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    if (message.wParam == VK_RETURN) {
        const auto found = std::find(m_order.begin(), m_order.end(), message.hwnd);
        if (found != m_order.end()
            && window::tabOrder[static_cast<std::size_t>(found - m_order.begin())].spec().kind == window::Kind::Button) {
            SendMessageW(message.hwnd, BM_CLICK, 0, 0);
            return true;
        }
    }
    return false;
}

void FocusChain::move(bool backwards)
{
    const int count = static_cast<int>(m_order.size());
    const auto found = std::find(m_order.begin(), m_order.end(), GetFocus());
    const int current = found == m_order.end() ? (backwards ? 0 : -1) : static_cast<int>(found - m_order.begin());
    for (int step = 1; step <= count; ++step) {
        const int next = ((current + (backwards ? -step : step)) % count + count) % count;
        HWND candidate = m_order[static_cast<std::size_t>(next)];
        if (IsWindowVisible(candidate) && IsWindowEnabled(candidate)) {
            SetFocus(candidate);
            m_last = candidate;
            break;
        }
    }
    // The keyboard is in use: show focus marks from now on.
    SendMessageW(m_form, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

} // namespace rt::win32
