#pragma once

#include "WaylandOutput.h"
#include "runtime/qt/WindowSystem.h"

class QScreen;


namespace rt::qt {

// Qt on a Wayland compositor. The screen and the scale are the output's as
// the compositor describes it (WaylandOutput), not Qt's: Qt 6.4 knows whole
// buffer scales only. The frame is the decoration Qt's Wayland plugin draws
// itself, known once the compositor has configured the window; where the
// compositor draws the frame, Wayland tells the client nothing of it.
class WaylandSystem : public WindowSystem {
public:
    WaylandSystem();

    DotsPerInch dotsPerInch() override;
    double devicePixelsPerPixel() override;
    std::string scaleSource() override;
    Monitor monitor(bool named) override;
    PlatformFacts::Manager manager() override;
    std::string smallestSource() override;
    void windowMade(QWidget *window) override;
    Frame learnFrame(QWidget *window) override;
    void loadEnded(QWidget *window) override;
    QSize keptClientSize(QWidget *window, QSize requested) override;

private:
    // How long the compositor may take to configure a new window.
    static constexpr int configureTimeoutMs = 5000;

    QScreen *m_screen;
    WaylandOutput m_output;
};

} // namespace rt::qt
