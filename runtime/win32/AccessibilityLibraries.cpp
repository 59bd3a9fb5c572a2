#include "AccessibilityLibraries.h"

#include "SystemLibrary.h"

// The type comes from the function's declaration, so a lookup cannot
// disagree with the header about what it calls.
#define COORDBOARD_FIND(library, name) library.function<decltype(name)>(#name)

namespace rt::win32 {

const AccessibilityLibraries *AccessibilityLibraries::get()
{
    static SystemLibrary ole32(L"ole32.dll");
    static SystemLibrary oleacc(L"oleacc.dll");
    static SystemLibrary oleaut32(L"oleaut32.dll");
    static const AccessibilityLibraries found{
        COORDBOARD_FIND(ole32, CoInitializeEx),
        COORDBOARD_FIND(ole32, CoUninitialize),
        COORDBOARD_FIND(ole32, CoDisconnectObject),
        COORDBOARD_FIND(oleacc, CreateStdAccessibleObject),
        COORDBOARD_FIND(oleacc, LresultFromObject),
        COORDBOARD_FIND(oleacc, AccessibleObjectFromWindow),
        COORDBOARD_FIND(oleaut32, SysAllocStringLen),
    };
    static const bool complete = found.coInitializeEx && found.coUninitialize && found.coDisconnectObject
                                 && found.createStdAccessibleObject && found.lresultFromObject
                                 && found.accessibleObjectFromWindow && found.sysAllocStringLen;
    return complete ? &found : nullptr;
}

#undef COORDBOARD_FIND

} // namespace rt::win32
