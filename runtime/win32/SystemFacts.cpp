#include "SystemFacts.h"

#include "SystemLibrary.h"
#include "Text.h"

#include <windows.h>

#include <cstdlib>

namespace rt::win32 {

namespace {

SystemLibrary &ntdll()
{
    static SystemLibrary library(L"ntdll.dll");
    return library;
}

} // namespace

// The C runtime has split the command line already (CommandLineToArgvW
// would cost shell32 at every start).
std::vector<std::string> SystemFacts::arguments()
{
    std::vector<std::string> result;
    for (int i = 1; __wargv && i < __argc; ++i)
        result.push_back(narrow(__wargv[i]));
    return result;
}

// GetVersionEx answers what the manifest claims to support; ntdll says what
// the system is.
std::string SystemFacts::systemVersion()
{
    std::string text = "Windows";
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    const auto get = ntdll().function<LONG WINAPI(OSVERSIONINFOW *)>("RtlGetVersion");
    if (get && get(&info) == 0) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
        // about chains of std::string +.
        text.append(" ").append(std::to_string(info.dwMajorVersion));
        text.append(".").append(std::to_string(info.dwMinorVersion));
        text.append(".").append(std::to_string(info.dwBuildNumber));
    }
    if (const auto wine = wineVersion())
        text.append(" (Wine ").append(*wine).append(")");
    return text;
}

std::optional<std::string> SystemFacts::wineVersion()
{
    if (const auto wine = ntdll().function<const char *CDECL()>("wine_get_version"))
        return std::string(wine());
    return std::nullopt;
}

} // namespace rt::win32
