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

// A manager is asked at once, so that it answers while the rest is built.
void X11System::windowMade(QWidget *window)
{
    m_manager = ManagerProbe::managerOf(m_screen);
    if (m_manager->runs())
        m_probe.emplace(m_screen, window);
}

void X11System::place(QWidget *window)
{
    if (!m_manager)
        m_manager = ManagerProbe::managerOf(m_screen);
    Placement::openOnPrimaryMonitor(m_screen, window, m_manager->ownsSelection);
}

// The probe is gone before the form is shown, and before an error is: a load
// that fails before it read the window's size never collected the answer.
void X11System::loadEnded()
{
    if (m_probe)
        m_probe->close();
}

// The probe's frame is read where it is all a user sees of it (see
// ManagerProbe::Answer::seen); where it holds a see-through shadow (weston's
// XWayland manager) the frame is measured where it is drawn (FrameExtents,
// FrameProbe), and the probe's sizes are not used either.
bool X11System::readable(const std::optional<ManagerProbe::Answer> &answer)
{
    return answer && answer->seen;
}

const std::optional<ManagerProbe::Answer> &X11System::managerAnswer(QWidget *window)
{
    static const std::optional<ManagerProbe::Answer> none;
    if (!m_manager)
        windowMade(window);
    return m_probe ? m_probe->answer() : none;
}

// The frame the manager put around a window of the form's kind, as its probe
// showed it; where the probe's frame is not read (see readable()), measured
// or asked for as EWMH asks (FrameExtents). No manager, no frame.
std::optional<QMargins> X11System::frame(QWidget *window)
{
    const auto &answer = managerAnswer(window);
    if (!m_manager->runs())
        return QMargins();
    if (readable(answer))
        return answer->frame;
    if (!m_frame)
        m_frame.emplace(m_screen, window);
    return m_frame->margins();
}

// What the manager keeps of a smaller client than the one it keeps for a
// 1x1 request is that one; a tiling manager keeps its tile whatever is asked,
// and that tile is what it kept. Without a manager the X server keeps what
// it is asked, one pixel at least; so do the managers whose probe is not
// read (see readable()).
QSize X11System::keptClientSize(QWidget *window, QSize requested)
{
    const auto &answer = managerAnswer(window);
    if (!readable(answer))
        return WindowSystem::keptClientSize(window, requested);
    return requested.expandedTo(answer->kept);
}

} // namespace rt::qt::x11
