#pragma once

#include "X11Screen.h"

#include <QMargins>

#include <chrono>
#include <optional>

class QWidget;

namespace rt::qt::x11 {

// The frame the window manager will put around a window that is not shown
// yet. Qt learns the frame only after mapping; the outer-size reads of the
// load event need it before. Under an EWMH manager the frame is asked for at
// once (_NET_REQUEST_FRAME_EXTENTS) and collected on first use, so the
// manager answers while the rest of the window is built. With no manager
// running nobody will answer: the frame is zero, without waiting. A manager
// that never answers has its frame measured (FrameProbe).
class FrameExtents {
public:
    FrameExtents(const X11Screen &screen, QWidget *window);

    // Empty where the frame was to be measured and could not be.
    std::optional<QMargins> margins();

private:
    X11Screen m_screen;
    QWidget *m_window;
    std::optional<QMargins> m_known;
    // A manager that frames windows without saying how (FrameProbe).
    bool m_measure = false;
    bool m_measured = false;
    std::chrono::steady_clock::time_point m_deadline;
    xcb_atom_t m_extentsAtom = XCB_ATOM_NONE; // _NET_FRAME_EXTENTS, asked for with the others
};

} // namespace rt::qt::x11
