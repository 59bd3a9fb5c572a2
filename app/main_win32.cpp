#include "reports/Form1.h"
#include "runtime/win32/Win32Runtime.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    return rt::start<Форма1>(instance, showCommand);
}
