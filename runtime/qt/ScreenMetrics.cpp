#include "ScreenMetrics.h"

#include "RandrMonitors.h"
#include "X11Screen.h"
#include "XftDpi.h"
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
// screen's device DPI. On X11 the desktop's DPI comes first: on a second X
// screen Qt misses it (see XftDpi).
double ScreenMetrics::dotsPerInchX()
{
    if (const auto x11 = X11Screen::ofThisProgram())
        if (const auto dpi = XftDpi::of(*x11))
            return *dpi;
    return primaryScreen()->logicalDotsPerInchX();
}

double ScreenMetrics::dotsPerInchY()
{
    if (const auto x11 = X11Screen::ofThisProgram())
        if (const auto dpi = XftDpi::of(*x11))
            return *dpi;
    return primaryScreen()->logicalDotsPerInchY();
}

// On X11 the screen is the primary monitor as RandR reports it right now;
// Qt's copy may disagree (see RandrMonitors).
QSize ScreenMetrics::sizeInPixels()
{
    if (const auto x11 = X11Screen::ofThisProgram())
        if (const auto monitor = RandrMonitors::primary(*x11))
            return monitor->size();
    return primaryScreen()->geometry().size();
}

} // namespace rt
