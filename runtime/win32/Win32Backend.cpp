#include "Win32Backend.h"

#include "SystemFacts.h"
#include "Text.h"
#include "Translation.h"

namespace rt::win32 {

Win32Backend::Win32Backend(HINSTANCE instance, int showCommand) : m_instance(instance), m_showCommand(showCommand)
{
    Translation::install();
}

std::vector<std::string> Win32Backend::arguments() const
{
    return SystemFacts::arguments();
}

void Win32Backend::showStartFailure(const std::string &message)
{
    MessageBoxW(nullptr, widen(message).c_str(), L"coordboard", MB_OK | MB_ICONERROR);
}

} // namespace rt::win32
