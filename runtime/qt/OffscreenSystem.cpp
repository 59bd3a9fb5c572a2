#include "OffscreenSystem.h"

#include "QtScreen.h"

namespace rt::qt {

WindowSystem::DotsPerInch OffscreenSystem::dotsPerInch()
{
    return qtscreen::dotsPerInch("Qt's logical DPI of its screen");
}

double OffscreenSystem::devicePixelsPerPixel()
{
    return qtscreen::devicePixelsPerPixel();
}

WindowSystem::Monitor OffscreenSystem::monitor(bool)
{
    return qtscreen::monitor("Qt's primary screen");
}

PlatformFacts::Manager OffscreenSystem::manager()
{
    return {PlatformFacts::Manager::Kind::None};
}

// These platforms know their frame before the window is shown, or have none.
Frame OffscreenSystem::learnFrame(QWidget *window)
{
    return Frame::known(qtscreen::frame(window), "Qt's frame margins of the window");
}

} // namespace rt::qt
