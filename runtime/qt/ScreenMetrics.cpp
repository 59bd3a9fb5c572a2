#include "ScreenMetrics.h"

#include "RandrMonitors.h"
#include "X11Screen.h"
#include "XftDpi.h"
#include "runtime/Errors.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <optional>

namespace rt {

namespace {

QScreen *primaryScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw RuntimeError("The screen cannot be read: no screen is connected");
    return screen;
}

// The DPI an X desktop sets, where Qt may have missed it: on a second X
// screen (see XftDpi). QT_FONT_DPI is the user's word over the desktop's,
// and Qt follows it.
std::optional<double> desktopDotsPerInch()
{
    if (qEnvironmentVariableIntValue("QT_FONT_DPI") > 0)
        return std::nullopt;
    const auto x11 = X11Screen::ofThisProgram();
    return x11 ? XftDpi::of(*x11) : std::nullopt;
}

} // namespace

// Qt's own high-DPI scaling is off (QtApplication), so its logical DPI is the
// DPI of its pixels; an output scale packs that many device pixels into each.
ScreenMetrics::DotsPerInch ScreenMetrics::dotsPerInch()
{
    if (const auto dpi = desktopDotsPerInch())
        return {*dpi, *dpi};
    const QScreen *screen = primaryScreen();
    const int ratio = pixelRatio();
    return {screen->logicalDotsPerInchX() * ratio, screen->logicalDotsPerInchY() * ratio};
}

// On X11 the screen is the primary monitor as RandR reports it right now;
// Qt's copy may disagree (see RandrMonitors).
QSize ScreenMetrics::sizeInPixels()
{
    if (const auto x11 = X11Screen::ofThisProgram())
        if (const auto monitor = RandrMonitors::primary(*x11))
            return monitor->size();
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
