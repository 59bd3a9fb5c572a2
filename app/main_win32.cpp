#include "reports/Form1.h"
#include "runtime/Startup.h"
#include "runtime/win32/Win32Backend.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    rt::win32::Win32Backend backend(instance, showCommand);
    return rt::startProgram<Форма1>(backend);
}
