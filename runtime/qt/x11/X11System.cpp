#include "X11System.h"

#include "EarlyAsk.h"
#include "Placement.h"
#include "RandrMonitors.h"
#include "WindowFrame.h"
#include "X11.h"
#include "XftDpi.h"
#include "runtime/qt/Trace.h"
#include "runtime/qt/QtScreen.h"

#include <QtGlobal>

namespace rt::qt::x11 {

std::unique_ptr<WindowSystem> windowSystem()
{
    if (const auto screen = X11Screen::ofThisProgram())
        return std::make_unique<X11System>(*screen);
    return nullptr;
}

// The desktop was read, and its manager asked, while Qt started (EarlyAsk);
// where it was not, it is read now.
X11System::X11System(const X11Screen &screen) : m_screen(screen)
{
    if (auto early = EarlyAsk::take(screen.number)) {
        m_desktop = early->desktop;
        m_probe = std::move(early->probe);
    } else {
        m_desktop = Desktop::read(screen);
    }
}

// The DPI the desktop sets, where Qt may have missed it: on a second X
// screen (see XftDpi). QT_FONT_DPI is the user's word over the desktop's,
// and Qt follows it.
WindowSystem::DotsPerInch X11System::dotsPerInch()
{
    if (qEnvironmentVariableIntValue("QT_FONT_DPI") <= 0) {
        if (const auto dpi = XftDpi::of(m_screen))
            return *dpi;
    }
    return qtscreen::dotsPerInch("Qt's default: the desktop sets no Xft.dpi resource and no XSETTINGS Xft/DPI");
}

std::string X11System::scaleSource()
{
    return "X11 has no output scale";
}

// Qt's own scaling is off (QtApplication), and X11 has no buffer scale.
double X11System::devicePixelsPerPixel()
{
    return 1.0;
}

// The primary monitor as RandR reports it right now; Qt's copy may disagree
// (see RandrMonitors).
WindowSystem::Monitor X11System::monitor(bool named)
{
    if (auto monitor = RandrMonitors::primary(m_screen, named))
        return std::move(*monitor);
    return qtscreen::monitor("the X screen as Qt reports it: the X server has no RandR monitors");
}

PlatformFacts::Manager X11System::manager()
{
    using Kind = PlatformFacts::Manager::Kind;
    if (!m_desktop.managerRuns())
        return {Kind::None};
    if (m_desktop.managerName.empty())
        return {Kind::Unnamed};
    return {Kind::Named, m_desktop.managerName};
}

std::string X11System::smallestSource()
{
    if (!m_desktop.managerRuns())
        return "the X server's least, 1 px, as no window manager runs";
    if (WindowFrame::readable(m_answer))
        return "what the window manager kept when its probe window asked for 1x1";
    return "Qt's least, one pixel: the window manager's answer to its probe window was not read";
}

// A manager is asked at once, so that it answers while the rest is built.
void X11System::windowMade(QWidget *window)
{
    if (m_probe && !m_probe->askedAs(window, m_screen.connection)) {
        trace::mark("manager-asked-again");
        m_probe.reset(); // not the form's kind after all: asked again as the form
    }
    if (!m_probe && m_desktop.managerRuns())
        m_probe = std::make_unique<ManagerProbe>(m_screen, m_desktop.atoms, window);
}

Frame X11System::learnFrame(QWidget *window)
{
    if (m_probe)
        m_answer = m_probe->answer();
    return WindowFrame::learn(m_screen, m_desktop, m_answer, window);
}

// The probe is gone before the form is shown, and before an error is.
void X11System::loadEnded(QWidget *)
{
    if (m_probe)
        m_probe->close();
}

void X11System::place(QWidget *window)
{
    Placement::openOnPrimaryMonitor(m_screen, window, m_desktop.ownsSelection);
}

// What the manager keeps of a smaller client than the one it keeps for a
// 1x1 request is that one; a tiling manager keeps its tile whatever is asked,
// and that tile is what it kept. Without a manager the X server keeps what
// it is asked, one pixel at least; so do the managers whose probe is not
// read (see WindowFrame::readable()).
QSize X11System::keptClientSize(QWidget *window, QSize requested)
{
    if (!WindowFrame::readable(m_answer))
        return WindowSystem::keptClientSize(window, requested);
    return requested.expandedTo(m_answer->kept);
}

} // namespace rt::qt::x11
