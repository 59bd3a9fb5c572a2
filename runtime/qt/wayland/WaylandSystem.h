#pragma once

#include "runtime/qt/WindowSystem.h"

#include <optional>

namespace rt::qt {

// Qt on a Wayland compositor. The screen and the scale are Qt's (its output
// scale is the buffer scale of the window); the frame is the decoration
// Qt's Wayland plugin draws itself, known once the window has its shell
// surface.
class WaylandSystem : public WindowSystem {
public:
    DotsPerInch dotsPerInch() override;
    double devicePixelsPerPixel() override;
    QSize screenPixels() override;
    std::string managerName() override;
    QMargins frame(QWidget *window) override;

private:
    std::optional<QMargins> m_decoration;
};

} // namespace rt::qt
