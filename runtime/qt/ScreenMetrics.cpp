#include "ScreenMetrics.h"

#include "runtime/Errors.h"

#include <QGuiApplication>
#include <QScreen>

namespace rt {

namespace {

QScreen *primaryScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw RuntimeError("The screen cannot be read: no screen is connected");
    return screen;
}

} // namespace

// Qt's own high-DPI scaling is off (QtApplication), so its logical DPI is the
// screen's device DPI.
double ScreenMetrics::dotsPerInchX()
{
    return primaryScreen()->logicalDotsPerInchX();
}

double ScreenMetrics::dotsPerInchY()
{
    return primaryScreen()->logicalDotsPerInchY();
}

QSize ScreenMetrics::sizeInPixels()
{
    return primaryScreen()->geometry().size();
}

} // namespace rt
