#include "X11System.h"

#include "ManagerName.h"
#include "Placement.h"
#include "RandrMonitors.h"
#include "X11.h"
#include "XftDpi.h"
#include "runtime/qt/QtScreen.h"

#include <QtGlobal>

namespace rt::qt::x11 {

std::unique_ptr<WindowSystem> windowSystem()
{
    if (const auto screen = X11Screen::ofThisProgram())
        return std::make_unique<X11System>(*screen);
    return nullptr;
}

// The DPI the desktop sets, where Qt may have missed it: on a second X
// screen (see XftDpi). QT_FONT_DPI is the user's word over the desktop's,
// and Qt follows it.
WindowSystem::DotsPerInch X11System::dotsPerInch()
{
    if (qEnvironmentVariableIntValue("QT_FONT_DPI") <= 0) {
        if (const auto dpi = XftDpi::of(m_screen))
            return {*dpi, *dpi};
    }
    return qtscreen::dotsPerInch();
}

// Qt's own scaling is off (QtApplication), and X11 has no buffer scale.
double X11System::devicePixelsPerPixel()
{
    return 1.0;
}

// The primary monitor as RandR reports it right now; Qt's copy may disagree
// (see RandrMonitors).
QSize X11System::screenPixels()
{
    if (const auto monitor = RandrMonitors::primary(m_screen))
        return monitor->size();
    return qtscreen::pixels();
}

std::string X11System::managerName()
{
    return ManagerName::read(m_screen);
}

void X11System::windowMade(QWidget *window)
{
    m_frame.emplace(m_screen, window);
}

void X11System::place(QWidget *window)
{
    Placement::openOnPrimaryMonitor(m_screen, window);
}

QMargins X11System::frame(QWidget *window)
{
    if (!m_frame)
        m_frame.emplace(m_screen, window);
    return m_frame->margins();
}

} // namespace rt::qt::x11
