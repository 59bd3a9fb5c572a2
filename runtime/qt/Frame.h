#pragma once

#include <QMargins>

#include <optional>
#include <string>
#include <utility>

namespace rt::qt {

// The frame around the window's client area, in Qt's pixels: what the outer
// size adds to the client. Learnt once, when the window is built
// (WindowSystem::learnFrame); either known, or unknown with the reason the
// report gives for it, since no outer size would then be true.
class Frame {
public:
    static Frame known(const QMargins &margins) { return Frame(margins, {}); }
    static Frame unknown(std::string because) { return Frame(std::nullopt, std::move(because)); }
    // The system (a Wayland compositor) draws the frame itself and tells the
    // program nothing of its size.
    static Frame drawnBySystem() { return unknown("window frame drawn by the system, its size not told"); }

    bool isKnown() const { return m_margins.has_value(); }
    // Only for a known frame.
    const QMargins &margins() const { return *m_margins; }
    // Why it is unknown, as the report's header says it; empty when known.
    const std::string &unknownBecause() const { return m_because; }

private:
    Frame(std::optional<QMargins> margins, std::string because)
        : m_margins(margins), m_because(std::move(because))
    {
    }

    std::optional<QMargins> m_margins;
    std::string m_because;
};

} // namespace rt::qt
