#pragma once

#include <cstddef>
#include <string>

namespace rt::win32 {

// The words the Windows build itself says (its menu and the meanings in the
// report labels' tooltips), through rt::translate with the contexts and
// sources the Qt build gives them, so that one translation serves both. The
// window's own captions are the program's and stay as the layout has them
// in every language; the sources of the numbers name the system's calls and
// stay in English.
namespace ProgramWords {

std::wstring copyReport();
std::wstring copyMarkdown();
// What the report label at this place of window::reportLabels shows.
std::wstring meaning(std::size_t reportIndex);

} // namespace ProgramWords

} // namespace rt::win32
