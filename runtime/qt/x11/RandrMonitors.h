#pragma once

#include "X11Screen.h"
#include "runtime/qt/WindowSystem.h"

#include <optional>

namespace rt::qt::x11 {

// The monitors of one X screen as RandR itself reports them, asked afresh on
// every call. Qt keeps its own copy, which can be wrong: it calls two
// monitors primary when the flagged one holds no output, and a monitor
// redefined under a server grab keeps its old size there.
class RandrMonitors {
public:
    // The primary monitor in device pixels of the X screen: the active
    // monitor flagged primary (the one `xrandr --listmonitors` stars), the
    // first active one when none is flagged, and the whole X screen when no
    // monitor is active. Empty when the server has no RandR monitors at all
    // (before RandR 1.5).
    // With its size in millimetres and why it was chosen; its RandR name too
    // when named (one more round trip).
    static std::optional<WindowSystem::Monitor> primary(const X11Screen &screen, bool named = false);
};

} // namespace rt::qt::x11
