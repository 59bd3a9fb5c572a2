#pragma once

#include <windows.h>

namespace rt::win32 {

// A DLL of the system that the program asks for only when a feature first
// needs it, so that it costs nothing at start. It loads from the system
// directory alone: a file of the same name beside the program or in the
// current directory is never picked up. Once loaded it stays for the run, so
// the functions it hands out stay valid.
class SystemLibrary {
public:
    explicit SystemLibrary(const wchar_t *file) : m_file(file) {}

    SystemLibrary(const SystemLibrary &) = delete;
    SystemLibrary &operator=(const SystemLibrary &) = delete;

    // The function exported under this name, as the type given (its
    // declaration's decltype); nullptr when the library or the function is
    // missing. The first call loads the library.
    template <class Function> Function *function(const char *name)
    {
        return reinterpret_cast<Function *>(reinterpret_cast<void *>(address(name)));
    }

private:
    static BOOL CALLBACK load(INIT_ONCE *once, void *library, void **);
    FARPROC address(const char *name);

    const wchar_t *m_file;
    INIT_ONCE m_once = INIT_ONCE_STATIC_INIT;
    HMODULE m_module = nullptr;
};

} // namespace rt::win32
