#include "Win32Backend.h"

#include "SystemFacts.h"
#include "Text.h"

namespace rt::win32 {

std::vector<std::string> Win32Backend::arguments() const
{
    return SystemFacts::arguments();
}

void Win32Backend::showStartFailure(const std::string &message)
{
    MessageBoxW(nullptr, widen(message).c_str(), L"coordboard", MB_OK | MB_ICONERROR);
}

} // namespace rt::win32
