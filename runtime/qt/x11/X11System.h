#pragma once

#include "FrameExtents.h"
#include "ManagerProbe.h"
#include "X11Screen.h"
#include "runtime/qt/WindowSystem.h"

#include <optional>

namespace rt::qt::x11 {

// Qt on an X server: the program's own X screen, its RandR monitors, its
// desktop's DPI, its window manager and the frame that manager draws.
class X11System : public WindowSystem {
public:
    explicit X11System(const X11Screen &screen) : m_screen(screen) {}

    DotsPerInch dotsPerInch() override;
    double devicePixelsPerPixel() override;
    QSize screenPixels() override;
    std::string managerName() override;
    void windowMade(QWidget *window) override;
    void place(QWidget *window) override;
    void loadEnded() override;
    std::optional<QMargins> frame(QWidget *window) override;
    QSize keptClientSize(QWidget *window, QSize requested) override;

private:
    // What the manager answered, once: empty with no manager running, or
    // when it did not answer. Decides m_manager on first use.
    const std::optional<ManagerProbe::Answer> &managerAnswer(QWidget *window);
    static bool readable(const std::optional<ManagerProbe::Answer> &answer);

    X11Screen m_screen;
    std::optional<ManagerProbe::Manager> m_manager;
    std::optional<ManagerProbe> m_probe;
    std::optional<FrameExtents> m_frame;
};

} // namespace rt::qt::x11
