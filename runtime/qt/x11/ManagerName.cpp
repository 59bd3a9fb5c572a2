#include "ManagerName.h"

#include "Xcb.h"

namespace rt::qt::x11 {

// The manager of the X screen the program runs on: each screen may have its own.
std::string ManagerName::read(const X11Screen &screen)
{
    xcb_connection_t *connection = screen.connection;
    const xcb_window_t root = screen.root;
    const auto [check, wmName, utf8] =
        xcb::atoms(connection, {"_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME", "UTF8_STRING"});
    const auto named = xcb::managerCheckWindow(
        connection, xcb::property(connection, root, check, XCB_ATOM_WINDOW, 1), check);
    if (!named)
        return {};
    const auto name = xcb::property(connection, *named, wmName, utf8, 256);
    if (!name || name->format != 8)
        return {};
    std::string text(static_cast<const char *>(xcb_get_property_value(name.get())),
                     std::size_t(xcb_get_property_value_length(name.get())));
    return text.substr(0, text.find('\0'));
}

} // namespace rt::qt::x11
