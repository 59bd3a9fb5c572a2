#include "LabelTips.h"

#include <commctrl.h>

namespace rt::win32 {

LabelTips::~LabelTips()
{
    if (m_tips)
        DestroyWindow(m_tips);
}

void LabelTips::create(HINSTANCE instance, HWND form, int maxWidth)
{
    if (m_tips)
        return;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    m_tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr, instance,
                             nullptr);
    if (!m_tips)
        return;
    m_form = form;
    SendMessageW(m_tips, TTM_SETMAXTIPWIDTH, 0, maxWidth);
    // A tip long enough to read a sentence of sources in.
    SendMessageW(m_tips, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
}

// TTTOOLINFOW_V2_SIZE: the size both the old common controls and version 6
// take.
void LabelTips::set(UINT id, const RECT &area, const std::wstring &text)
{
    if (!m_tips)
        return;
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = m_form;
    tool.uId = id;
    tool.rect = area;
    tool.lpszText = const_cast<wchar_t *>(text.c_str());
    const bool added = m_ids.count(id) > 0;
    if (!added && SendMessageW(m_tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)))
        m_ids.insert(id);
    else if (added)
        SendMessageW(m_tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

} // namespace rt::win32
