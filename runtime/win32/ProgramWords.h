#pragma once

#include <cstddef>
#include <string>

namespace rt::win32 {

// The words the Windows build itself says (its menu and the meanings in the
// report labels' tooltips), in English, or in Russian where the user's
// Windows speaks Russian. The window's own captions are the program's and
// stay as the layout has them in every language; the sources of the numbers
// name the system's calls and stay in English.
struct ProgramWords {
    // The user's UI language, asked once (GetUserDefaultUILanguage).
    static const ProgramWords &forUser();

    const wchar_t *copyReport;
    const wchar_t *copyMarkdown;
    // What the report label at this place of window::reportLabels shows.
    std::wstring meaning(std::size_t reportIndex) const;

    bool russian;
};

} // namespace rt::win32
