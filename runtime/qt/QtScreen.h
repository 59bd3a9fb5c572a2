#pragma once

#include "WindowSystem.h"

#include <QSize>

#include <string>

class QScreen;

namespace rt::qt {

// The screen as Qt itself reports it, for the systems where Qt's figures are
// the system's own (Wayland, the offscreen platform). Qt's high-DPI scaling
// is off (QtApplication): its logical DPI is the DPI of its pixels, and an
// output scale packs that many device pixels into each.
namespace qtscreen {

// Qt's primary screen; RuntimeError when there is none.
QScreen *primary();
// Device pixels per Qt pixel: Qt 6.4 knows whole output scales only.
double devicePixelsPerPixel();
// Qt's DPI; its source is the variable that set it where one did (see
// dpiSource), otherwise qtDefault.
WindowSystem::DotsPerInch dotsPerInch(const std::string &qtDefault);
// The variable that sets Qt's logical DPI to this value, if one does:
// "QT_FONT_DPI=120", also "QT_WAYLAND_FORCE_DPI=144" on Wayland; empty
// otherwise.
std::string dpiSource(double dotsPerInch);
// Qt's screen as a monitor.
WindowSystem::Monitor monitor(std::string chosen);
// Qt's own frame of the window: what its platform knows of it.
QMargins frame(QWidget *window);

} // namespace qtscreen

} // namespace rt::qt
