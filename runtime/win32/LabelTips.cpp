#include "LabelTips.h"

#include <commctrl.h>

namespace rt::win32 {

LabelTips::~LabelTips()
{
    if (m_tips)
        DestroyWindow(m_tips);
}

void LabelTips::attach(HINSTANCE instance, HWND form, int maxWidth)
{
    m_instance = instance;
    m_form = form;
    m_maxWidth = maxWidth;
}

void LabelTips::set(UINT id, const RECT &area, const std::wstring &text)
{
    const bool added = m_tools.count(id) > 0;
    const Tool &tool = m_tools[id] = Tool{area, text};
    if (m_tips)
        add(id, tool, added);
}

void LabelTips::relay(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_tried)
        make();
    if (!m_tips)
        return;
    MSG relayed{};
    relayed.hwnd = m_form;
    relayed.message = message;
    relayed.wParam = wParam;
    relayed.lParam = lParam;
    relayed.time = static_cast<DWORD>(GetMessageTime());
    const DWORD position = GetMessagePos();
    relayed.pt = POINT{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    SendMessageW(m_tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

// Made once: a tooltip window the system refuses is not asked for again at
// every move of the pointer.
void LabelTips::make()
{
    m_tried = true;
    if (!m_form)
        return;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    m_tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_form, nullptr, m_instance,
                             nullptr);
    if (!m_tips)
        return;
    SendMessageW(m_tips, TTM_SETMAXTIPWIDTH, 0, m_maxWidth);
    // A tip long enough to read a sentence of sources in.
    SendMessageW(m_tips, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
    for (const auto &[id, tool] : m_tools)
        add(id, tool, false);
}

// TTTOOLINFOW_V2_SIZE: the size both the old common controls and version 6
// take. No TTF_SUBCLASS: the form relays its mouse messages.
void LabelTips::add(UINT id, const Tool &tool, bool added)
{
    TOOLINFOW info{};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = m_form;
    info.uId = id;
    info.rect = tool.area;
    info.lpszText = const_cast<wchar_t *>(tool.text.c_str());
    SendMessageW(m_tips, added ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

} // namespace rt::win32
