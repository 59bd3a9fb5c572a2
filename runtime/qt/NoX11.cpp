// The X11 part's answers where Qt has no X11 plugin to run on.

#include "x11/X11.h"

namespace rt::qt::x11 {

std::unique_ptr<WindowSystem> windowSystem()
{
    return nullptr;
}

void askEarly(const CommandLine &, const char *) {}

void watchConnection() {}

void stopWatching() {}

bool connectionLost()
{
    return false;
}

} // namespace rt::qt::x11
