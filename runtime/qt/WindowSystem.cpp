#include "WindowSystem.h"

#include <QSize>

namespace rt::qt {

std::string WindowSystem::scaleSource()
{
    return {};
}

std::string WindowSystem::smallestSource()
{
    return "Qt's least, one pixel of its own";
}

void WindowSystem::windowMade(QWidget *) {}

void WindowSystem::place(QWidget *) {}

void WindowSystem::loadEnded(QWidget *) {}

// At least one pixel each way: Qt unmaps a shown window sized to zero.
QSize WindowSystem::keptClientSize(QWidget *, QSize requested)
{
    return requested.expandedTo(QSize(1, 1));
}

} // namespace rt::qt
