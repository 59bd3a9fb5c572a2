#include "SystemFacts.h"

#include "Text.h"

#include <windows.h>

#include <cstdlib>

namespace rt::win32 {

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
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll)
        return "Windows";
    using GetVersion = LONG(WINAPI *)(OSVERSIONINFOW *);
    using WineVersion = const char *(CDECL *)();
    std::string text = "Windows";
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    const auto get = reinterpret_cast<GetVersion>(reinterpret_cast<void *>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (get && get(&info) == 0) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
        // about chains of std::string +.
        text.append(" ").append(std::to_string(info.dwMajorVersion));
        text.append(".").append(std::to_string(info.dwMinorVersion));
        text.append(".").append(std::to_string(info.dwBuildNumber));
    }
    const auto wine = reinterpret_cast<WineVersion>(reinterpret_cast<void *>(GetProcAddress(ntdll, "wine_get_version")));
    if (wine)
        text.append(" (Wine ").append(wine()).append(")");
    return text;
}

} // namespace rt::win32
