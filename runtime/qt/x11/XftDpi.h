#pragma once

#include "X11Screen.h"
#include "runtime/qt/WindowSystem.h"

#include <optional>

namespace rt::qt::x11 {

// The DPI an X desktop sets for its programs' fonts, as the X screen the
// program runs on publishes it: Xft/DPI from the settings daemon of that
// screen (XSETTINGS, in 1/1024 dpi), or else the Xft.dpi resource as Xlib
// reads the resource database: RESOURCE_MANAGER on screen 0's root, with the
// screen's own SCREEN_RESOURCES over it. Qt reads the resources from the
// program's own root, where they are not on a second X screen, and then
// falls back to 96. Empty when the desktop sets no DPI. The DPI is taken as
// Qt takes it, whole: what the desktop set is told beside it where it was not.
class XftDpi {
public:
    static std::optional<WindowSystem::DotsPerInch> of(const X11Screen &screen);
};

} // namespace rt::qt::x11
