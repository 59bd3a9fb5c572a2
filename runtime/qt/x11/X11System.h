#pragma once

#include "Desktop.h"
#include "ManagerProbe.h"
#include "X11Screen.h"
#include "runtime/qt/WindowSystem.h"

#include <memory>
#include <optional>

namespace rt::qt::x11 {

// Qt on an X server: the program's own X screen, its RandR monitors, its
// desktop's DPI, its window manager (the Desktop, read once) and the frame
// that manager draws (WindowFrame).
class X11System : public WindowSystem {
public:
    explicit X11System(const X11Screen &screen);

    DotsPerInch dotsPerInch() override;
    double devicePixelsPerPixel() override;
    std::string scaleSource() override;
    Monitor monitor(bool named) override;
    PlatformFacts::Manager manager() override;
    std::string smallestSource() override;
    void windowMade(QWidget *window) override;
    Frame learnFrame(QWidget *window) override;
    void loadEnded(QWidget *window) override;
    void place(QWidget *window) override;
    QSize keptClientSize(QWidget *window, QSize requested) override;

private:
    X11Screen m_screen;
    Desktop m_desktop;
    std::unique_ptr<ManagerProbe> m_probe;
    // What the manager answered the probe, once the frame is learnt.
    std::optional<ManagerProbe::Answer> m_answer;
};

} // namespace rt::qt::x11
