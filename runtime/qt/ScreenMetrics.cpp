#include "ScreenMetrics.h"

#include "runtime/Errors.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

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
// DPI of its pixels; an output scale packs that many device pixels into each.
double ScreenMetrics::dotsPerInchX()
{
    return primaryScreen()->logicalDotsPerInchX() * pixelRatio();
}

double ScreenMetrics::dotsPerInchY()
{
    return primaryScreen()->logicalDotsPerInchY() * pixelRatio();
}

QSize ScreenMetrics::sizeInPixels()
{
    return primaryScreen()->geometry().size() * pixelRatio();
}

// Qt 6.4 knows whole output scales only (a fractional one reaches it as the
// next whole number, see the README).
int ScreenMetrics::pixelRatio()
{
    const double ratio = primaryScreen()->devicePixelRatio();
    return std::isfinite(ratio) && ratio >= 1.0 ? int(std::lround(ratio)) : 1;
}

} // namespace rt
