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
    // source says how it was learnt ("_NET_FRAME_EXTENTS").
    static Frame known(const QMargins &margins, std::string source)
    {
        return Frame(margins, {}, std::move(source));
    }
    static Frame unknown(std::string because) { return Frame(std::nullopt, std::move(because), {}); }
    // The system (a Wayland compositor) draws the frame itself and tells the
    // program nothing of its size.
    static Frame drawnBySystem() { return unknown("window frame drawn by the system, its size not told"); }

    bool isKnown() const { return m_margins.has_value(); }
    // Only for a known frame.
    const QMargins &margins() const { return *m_margins; }
    // Why it is unknown, as the report's header says it; empty when known.
    const std::string &unknownBecause() const { return m_because; }
    // How a known frame was learnt.
    const std::string &source() const { return m_source; }

private:
    Frame(std::optional<QMargins> margins, std::string because, std::string source)
        : m_margins(margins), m_because(std::move(because)), m_source(std::move(source))
    {
    }

    std::optional<QMargins> m_margins;
    std::string m_because;
    std::string m_source;
};

} // namespace rt::qt
