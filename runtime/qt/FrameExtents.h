#pragma once

#include <QMargins>

#include <chrono>
#include <cstdint>
#include <optional>

class QWidget;

namespace rt {

// The frame the window manager will put around a window that is not shown
// yet. Qt learns the frame only after mapping; the outer-size reads of the
// load event need it before. Under an EWMH manager on X11 the frame is asked
// for at once (_NET_REQUEST_FRAME_EXTENTS) and collected on first use, so the
// manager answers while the rest of the window is built. With no manager
// running nobody will answer: the frame is zero, without waiting. A manager
// that never answers has its frame measured (X11FrameProbe); on Wayland the
// frame is Qt's own decoration (WaylandDecoration).
class FrameExtents {
public:
    explicit FrameExtents(QWidget *window);

    QMargins margins();

private:
    QWidget *m_window;
    std::optional<QMargins> m_known;
    // A manager that frames windows without saying how (X11FrameProbe).
    bool m_measure = false;
    std::chrono::steady_clock::time_point m_deadline;
    std::uint32_t m_extentsAtom = 0; // _NET_FRAME_EXTENTS, asked for with the others
};

} // namespace rt
