#include "WindowSystem.h"

#include "OffscreenSystem.h"
#include "wayland/WaylandSystem.h"
#include "x11/X11.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

namespace rt::qt {

std::unique_ptr<WindowSystem> WindowSystem::ofThisProgram()
{
    if (auto x11 = x11::windowSystem())
        return x11;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return std::make_unique<WaylandSystem>();
    return std::make_unique<OffscreenSystem>();
}

void WindowSystem::windowMade(QWidget *) {}

void WindowSystem::place(QWidget *) {}

// At least one pixel each way: Qt unmaps a shown window sized to zero.
QSize WindowSystem::keptClientSize(QWidget *, QSize requested)
{
    return requested.expandedTo(QSize(1, 1));
}

} // namespace rt::qt
