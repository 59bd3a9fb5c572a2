#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace rt::qt {

// Which output the compositor puts a new window on, where there are several:
// Wayland has no primary output, and the compositor alone decides (sway the
// focused output, mutter the primary monitor, KWin the active one). A client
// learns it only from the wl_surface.enter of a surface that shows something,
// which comes after the first buffer; the board must be laid out at that
// output's scale before its own first buffer. So a small toplevel titled
// "coordboard" is shown over a connection of its own, with one transparent
// pixel, and destroyed as soon as the compositor says which output it
// entered. A user may glimpse the compositor placing it.
class NewWindowOutput {
public:
    // The name of the output (wl_output's or xdg_output's, as Qt names its
    // screens); empty when the compositor cannot be reached, offers no
    // xdg-shell, or shows nothing within the bound.
    static std::optional<QString> find(std::chrono::milliseconds bound);
};

} // namespace rt::qt
