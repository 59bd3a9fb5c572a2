#pragma once

#include "WindowSystem.h"

namespace rt::qt {

// Qt's offscreen platform (the in-process tests) and any other platform that
// is neither X11 nor Wayland: Qt's screen and frame are all there is to ask,
// and nobody manages the window.
class OffscreenSystem : public WindowSystem {
public:
    DotsPerInch dotsPerInch() override;
    double devicePixelsPerPixel() override;
    Monitor monitor(bool named) override;
    PlatformFacts::Manager manager() override;
    Frame learnFrame(QWidget *window) override;
};

} // namespace rt::qt
