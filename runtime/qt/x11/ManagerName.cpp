#include "ManagerName.h"

#include "Xcb.h"

#include <QByteArray>
#include <QString>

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
    // ICCCM's STRING is Latin-1; the report is UTF-8.
    const std::string name = both.substr(split + 1);
    return QString::fromLatin1(name.substr(0, name.find('\0'))).toStdString();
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
    // EWMH types the name UTF8_STRING; AfterStep writes it as a STRING,
    // which is Latin-1.
    const auto name = xcb::property(connection, *named, wmName, XCB_GET_PROPERTY_TYPE_ANY, 256);
    if (!name || name->format != 8 || (name->type != utf8 && name->type != XCB_ATOM_STRING))
        return {};
    const QByteArray bytes(static_cast<const char *>(xcb_get_property_value(name.get())),
                           xcb_get_property_value_length(name.get()));
    const qsizetype end = bytes.indexOf('\0');
    const QByteArray text = end < 0 ? bytes : bytes.first(end);
    return (name->type == utf8 ? QString::fromUtf8(text) : QString::fromLatin1(text)).toStdString();
}

} // namespace rt::qt::x11
