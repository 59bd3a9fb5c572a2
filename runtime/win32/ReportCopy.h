#pragma once

#include "runtime/ReportText.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace rt::win32 {

// Ctrl+C anywhere in the window, and the entry "Copy report" of the
// context menu on the window's surface, put the report on the clipboard as
// CF_UNICODETEXT; Ctrl+Shift+C and "Copy as Markdown" put it there as
// Markdown. Nothing else of the window changes: no handler of the program's
// runs.
class ReportCopy {
public:
    // text gives the report as it stands in a format, or nothing when it
    // cannot be made.
    explicit ReportCopy(std::function<std::optional<std::wstring>(ReportFormat)> text);

    // True when the message was Ctrl+C or Ctrl+Shift+C pressed in the form,
    // which it then handles.
    bool onKeyDown(HWND form, const MSG &message);
    // WM_CONTEXTMENU reaching the form, from itself or any control on it.
    void onContextMenu(HWND form, LPARAM position);

private:
    void copy(HWND owner, ReportFormat format);

    std::function<std::optional<std::wstring>(ReportFormat)> m_text;
};

} // namespace rt::win32
