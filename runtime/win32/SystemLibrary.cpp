#include "SystemLibrary.h"

namespace rt::win32 {

BOOL CALLBACK SystemLibrary::load(INIT_ONCE *, void *library, void **)
{
    auto *self = static_cast<SystemLibrary *>(library);
    self->m_module = LoadLibraryExW(self->m_file, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return TRUE;
}

FARPROC SystemLibrary::address(const char *name)
{
    // Loaded once, even when two threads ask at the same moment.
    InitOnceExecuteOnce(&m_once, load, this, nullptr);
    return m_module ? GetProcAddress(m_module, name) : nullptr;
}

} // namespace rt::win32
