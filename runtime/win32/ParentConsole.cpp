/*
 * Attaches the program to the console of the process that started it and sends stdout and stderr
 * there in UTF-8, unless both are already redirected; the destructor flushes, restores the
 * console's code page and detaches.
 */
#include "ParentConsole.h"

#include <windows.h>

#include <cstdio>

namespace rt::win32 {

namespace {

bool redirected(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    // A handle of a known file type (a file, a pipe or a character device) counts as a target the
    // parent chose, so the stream is left alone.
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

ParentConsole::ParentConsole()
{
    const bool output = redirected(STD_OUTPUT_HANDLE);
    const bool error = redirected(STD_ERROR_HANDLE);
    if ((output && error) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    m_attached = true;
    m_codePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    if (!output)
        std::freopen("CONOUT$", "w", stdout);
    if (!error)
        std::freopen("CONOUT$", "w", stderr);
}

ParentConsole::~ParentConsole()
{
    if (!m_attached)
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    // The console is the parent's: leave it as it was found.
    if (m_codePage)
        SetConsoleOutputCP(m_codePage);
    FreeConsole();
}

} // namespace rt::win32
