#include "QtScreen.h"

#include "runtime/Errors.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <vector>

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

WindowSystem::DotsPerInch dotsPerInch(const std::string &qtDefault)
{
    const QScreen *screen = primary();
    const double ratio = devicePixelsPerPixel();
    const std::string source = dpiSource(screen->logicalDotsPerInchY());
    return {screen->logicalDotsPerInchX() * ratio, screen->logicalDotsPerInchY() * ratio,
            source.empty() ? qtDefault : source};
}

std::string dpiSource(double dotsPerInch)
{
    std::vector<const char *> names{"QT_FONT_DPI"};
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        names.push_back("QT_WAYLAND_FORCE_DPI");
    for (const char *name : names) {
        const int value = qEnvironmentVariableIntValue(name);
        if (value > 0 && value == dotsPerInch)
            return std::string(name) + "=" + std::to_string(value);
    }
    return {};
}

WindowSystem::Monitor monitor(std::string chosen)
{
    const QScreen *screen = primary();
    const double ratio = devicePixelsPerPixel();
    const QRect area = screen->geometry();
    const QRect pixels(int(std::lround(area.x() * ratio)), int(std::lround(area.y() * ratio)),
                       int(std::lround(area.width() * ratio)), int(std::lround(area.height() * ratio)));
    return {pixels, true, screen->name().toStdString(), std::move(chosen), screen->physicalSize()};
}

QMargins frame(QWidget *window)
{
    return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

} // namespace rt::qt::qtscreen
