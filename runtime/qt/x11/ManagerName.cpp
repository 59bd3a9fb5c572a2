#include "ManagerName.h"

#include "Xcb.h"

#include <string>

namespace rt::qt::x11 {

namespace {

// A manager without EWMH that owns WM_Sn (ICCCM 4.3) is named by the class
// in WM_CLASS of the window that holds the selection.
std::string selectionOwnerClass(const X11Screen &screen)
{
    xcb_connection_t *connection = screen.connection;
    const std::string selection = "WM_S" + std::to_string(screen.number);
    const xcb_atom_t atom = xcb::atom(connection, selection.c_str());
    if (atom == XCB_ATOM_NONE)
        return {};
    const xcb::Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return {};
    const auto wmClass = xcb::property(connection, owner->owner, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
    if (!wmClass || wmClass->format != 8)
        return {};
    // instance NUL class NUL
    const std::string both(static_cast<const char *>(xcb_get_property_value(wmClass.get())),
                           std::size_t(xcb_get_property_value_length(wmClass.get())));
    const std::size_t split = both.find('\0');
    if (split == std::string::npos)
        return {};
    const std::string name = both.substr(split + 1);
    return name.substr(0, name.find('\0'));
}

} // namespace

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
        return selectionOwnerClass(screen);
    const auto name = xcb::property(connection, *named, wmName, utf8, 256);
    if (!name || name->format != 8)
        return {};
    std::string text(static_cast<const char *>(xcb_get_property_value(name.get())),
                     std::size_t(xcb_get_property_value_length(name.get())));
    return text.substr(0, text.find('\0'));
}

} // namespace rt::qt::x11
