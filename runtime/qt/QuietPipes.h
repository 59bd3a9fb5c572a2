#pragma once

#include <pthread.h>
#include <signal.h>

namespace rt::qt {

// For the program's threads that write to a display server: xcb writes with
// writev, and a server gone away would end the program by SIGPIPE without a
// word. The signal of a failed write goes to the writing thread; blocked
// there it waits unseen and goes with the thread, and the write fails as a
// broken connection, which the program reports. A thread made afterwards by
// a thread that has it blocked has it blocked too.
inline void keepBrokenPipesQuiet()
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

} // namespace rt::qt
