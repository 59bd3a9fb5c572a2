// The X11 part's answers where Qt has no X11 plugin to run on.

#include "x11/X11.h"

namespace rt::qt::x11 {

bool built()
{
    return false;
}

std::unique_ptr<WindowSystem> windowSystem()
{
    return nullptr;
}

std::optional<QByteArray> displayProblem()
{
    return QByteArray("this build of the program has no X11 support");
}

void watchConnection() {}

void stopWatching() {}

bool connectionLost()
{
    return false;
}

} // namespace rt::qt::x11
