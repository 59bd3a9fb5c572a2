#pragma once

#include <objbase.h>
#include <oleacc.h>
#include <windows.h>

namespace rt::win32 {

// What the form's accessible object needs of COM (ole32), oleacc and
// oleaut32. The program links none of them: they load when a client first
// asks for the object, which most runs never see, and ole32 with what it
// pulls in would cost every start.
struct AccessibilityLibraries {
    decltype(&CoInitializeEx) coInitializeEx;
    decltype(&CoUninitialize) coUninitialize;
    decltype(&CoDisconnectObject) coDisconnectObject;
    decltype(&CreateStdAccessibleObject) createStdAccessibleObject;
    decltype(&LresultFromObject) lresultFromObject;
    decltype(&AccessibleObjectFromWindow) accessibleObjectFromWindow;
    decltype(&SysAllocStringLen) sysAllocStringLen;

    // Loaded on the first call; nullptr when the system lacks any of them.
    static const AccessibilityLibraries *get();
};

} // namespace rt::win32
