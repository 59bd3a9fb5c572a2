#pragma once

namespace rt::win32 {

// A program of the Windows subsystem has no console of its own: while this
// object lives, stdout and stderr reach the console the program was started
// from, in UTF-8. A stream the parent redirected (to a file or a pipe) is
// left as it is. Started from no console, there is nowhere to write and
// nothing changes.
class ParentConsole {
public:
    ParentConsole();
    ~ParentConsole();

    ParentConsole(const ParentConsole &) = delete;
    ParentConsole &operator=(const ParentConsole &) = delete;

private:
    bool m_attached = false;
    unsigned m_codePage = 0;
};

} // namespace rt::win32
