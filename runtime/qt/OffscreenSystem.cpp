#include "OffscreenSystem.h"

#include "QtScreen.h"

namespace rt::qt {

WindowSystem::DotsPerInch OffscreenSystem::dotsPerInch()
{
    return qtscreen::dotsPerInch();
}

double OffscreenSystem::devicePixelsPerPixel()
{
    return qtscreen::devicePixelsPerPixel();
}

QSize OffscreenSystem::screenPixels()
{
    return qtscreen::pixels();
}

std::string OffscreenSystem::managerName()
{
    return {};
}

// These platforms know their frame before the window is shown, or have none.
Frame OffscreenSystem::learnFrame(QWidget *window)
{
    return Frame::known(qtscreen::frame(window));
}

} // namespace rt::qt
