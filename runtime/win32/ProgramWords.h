#pragma once

#include <cstddef>
#include <string>

namespace rt::win32 {

// The words the Windows build itself says (its menu; the report labels'
// tooltips are CommonRuntime::labelDescriptions), through rt::translate with the contexts and
// sources the Qt build gives them, so that one translation serves both. The
// window's own captions are the program's and stay as the layout has them
// in every language; the sources of the numbers name the system's calls and
// stay in English.
namespace ProgramWords {

std::wstring copyReport();
std::wstring copyMarkdown();

} // namespace ProgramWords

} // namespace rt::win32
