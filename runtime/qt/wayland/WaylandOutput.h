#pragma once

#include <QSize>
#include <QString>

#include <optional>
#include <string>

namespace rt::qt {

// An output as the compositor describes it to every client, whatever Qt
// makes of it: its mode in device pixels, and how many device pixels make
// one logical pixel there.
class WaylandOutput {
public:
    QString name;
    QSize mode;
    double scale = 1.0;
    // How the scale was learnt.
    std::string scaleSource;
    // Its size as the compositor tells it, across and down as the mode is;
    // empty where it tells none (a headless or virtual output).
    QSize millimetres;
    // Whether the compositor offers to draw windows' frames itself
    // (xdg-decoration).
    bool decoratesWindows = false;

    // The output Qt calls name, or the only one; empty when the compositor
    // cannot be reached (see OutputRegistry).
    static std::optional<WaylandOutput> read(const QString &name);
};

} // namespace rt::qt
