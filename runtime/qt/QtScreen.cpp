#include "QtScreen.h"

#include "runtime/Errors.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace rt::qt::qtscreen {

QScreen *primary()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw RuntimeError("The screen cannot be read: no screen is connected");
    return screen;
}

double devicePixelsPerPixel()
{
    const double ratio = primary()->devicePixelRatio();
    return std::isfinite(ratio) && ratio >= 1.0 ? double(std::lround(ratio)) : 1.0;
}

WindowSystem::DotsPerInch dotsPerInch()
{
    const QScreen *screen = primary();
    const double ratio = devicePixelsPerPixel();
    return {screen->logicalDotsPerInchX() * ratio, screen->logicalDotsPerInchY() * ratio};
}

QSize pixels()
{
    const QSize size = primary()->geometry().size();
    const double ratio = devicePixelsPerPixel();
    return QSize(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
}

QMargins frame(QWidget *window)
{
    return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

} // namespace rt::qt::qtscreen
