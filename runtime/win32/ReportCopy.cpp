#include "ReportCopy.h"

#include "ProgramWords.h"

#include <windowsx.h>

#include <cstring>

namespace rt::win32 {

namespace {

constexpr UINT copyCommand = 1;
constexpr UINT copyMarkdownCommand = 2;

// Another program (a clipboard manager, Wine's bridge to the X selections)
// may hold the clipboard open for a moment: try for up to 200 ms.
bool openClipboard(HWND owner)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (OpenClipboard(owner))
            return true;
        Sleep(20);
    }
    return false;
}

// The clipboard takes ownership of the memory only when SetClipboardData
// succeeds.
bool putText(HWND owner, const std::wstring &text)
{
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return false;
    void *target = GlobalLock(memory);
    if (!target) {
        GlobalFree(memory);
        return false;
    }
    std::memcpy(target, text.c_str(), bytes);
    GlobalUnlock(memory);
    if (!openClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!placed)
        GlobalFree(memory);
    return placed;
}

} // namespace

ReportCopy::ReportCopy(std::function<std::optional<std::wstring>(ReportFormat)> text) : m_text(std::move(text))
{
}

bool ReportCopy::onKeyDown(HWND form, const MSG &message)
{
    if (message.message != WM_KEYDOWN || message.wParam != 'C' || !form
        || (message.hwnd != form && !IsChild(form, message.hwnd)))
        return false;
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0)
        return false;
    copy(form, GetKeyState(VK_SHIFT) < 0 ? ReportFormat::Markdown : ReportFormat::Text);
    return true;
}

void ReportCopy::onContextMenu(HWND form, LPARAM position)
{
    POINT at{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    // From the keyboard (Shift+F10, the menu key): at the client area's corner.
    if (position == -1) {
        at = POINT{0, 0};
        ClientToScreen(form, &at);
    }
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    AppendMenuW(menu, MF_STRING, copyCommand, (ProgramWords::copyReport() + L"\tCtrl+C").c_str());
    AppendMenuW(menu, MF_STRING, copyMarkdownCommand, (ProgramWords::copyMarkdown() + L"\tCtrl+Shift+C").c_str());
    const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, form,
                                       nullptr);
    DestroyMenu(menu);
    if (chosen == copyCommand)
        copy(form, ReportFormat::Text);
    else if (chosen == copyMarkdownCommand)
        copy(form, ReportFormat::Markdown);
}

void ReportCopy::copy(HWND owner, ReportFormat format)
{
    const std::optional<std::wstring> text = m_text(format);
    if (text && !putText(owner, *text))
        MessageBeep(MB_ICONWARNING); // another program holds the clipboard
}

} // namespace rt::win32
