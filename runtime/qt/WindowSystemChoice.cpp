#include "WindowSystemChoice.h"

#include "OffscreenSystem.h"
#include "wayland/WaylandSystem.h"
#include "x11/X11.h"

#include <QGuiApplication>

namespace rt::qt {

std::unique_ptr<WindowSystem> chooseWindowSystem()
{
    if (auto x11 = x11::windowSystem())
        return x11;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return std::make_unique<WaylandSystem>();
    return std::make_unique<OffscreenSystem>();
}

} // namespace rt::qt
