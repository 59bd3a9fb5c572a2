#pragma once

#include "Desktop.h"
#include "ManagerProbe.h"
#include "X11Screen.h"
#include "runtime/qt/Frame.h"

#include <optional>

class QWidget;

namespace rt::qt::x11 {

// The frame an X11 window manager puts around the form, learnt once before
// the load reads the form's outer size. Qt learns a frame only after
// mapping; the load needs it before. In the order of trust:
//   - no manager runs: no frame;
//   - on XWayland, a manager that frames nothing on the X side leaves the
//     frame to the compositor: unknown;
//   - the manager's answer to the probe (ManagerProbe), where its frame is
//     all a user sees of it;
//   - an EWMH manager that answers frame requests is asked for the unmapped
//     form's (_NET_REQUEST_FRAME_EXTENTS), and has a moment to answer;
//   - any other manager has the frame measured where it draws it around the
//     form (FrameProbe), which shows the form.
// What none of these tells is unknown, with the reason.
class WindowFrame {
public:
    static Frame learn(const X11Screen &screen, const Desktop &desktop,
                       const std::optional<ManagerProbe::Answer> &probed, QWidget *window);

    // Where the probe's frame is all a user sees of it (see
    // ManagerProbe::Answer::seen); not where it holds a see-through shadow
    // (weston's XWayland manager).
    static bool readable(const std::optional<ManagerProbe::Answer> &answer) { return answer && answer->seen; }
};

} // namespace rt::qt::x11
