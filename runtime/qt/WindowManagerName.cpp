#include "WindowManagerName.h"

#include "X11Screen.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#endif

namespace rt {

#if QT_CONFIG(xcb)
namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

PropertyReply property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    return PropertyReply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 256), nullptr));
}

std::optional<xcb_window_t> checkWindow(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t check)
{
    const PropertyReply reply = property(connection, window, check, XCB_ATOM_WINDOW);
    if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<xcb_window_t *>(xcb_get_property_value(reply.get()));
}

} // namespace
#endif

std::string WindowManagerName::read()
{
#if QT_CONFIG(xcb)
    // The manager of the X screen the program runs on: each screen may have its own.
    const std::optional<X11Screen> screen = X11Screen::ofThisProgram();
    if (!screen)
        return {};
    xcb_connection_t *connection = screen->connection;
    const xcb_window_t root = screen->root;
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    // A value left behind by a manager that has gone names a window that no
    // longer names itself.
    const auto named = checkWindow(connection, root, check);
    if (!named || checkWindow(connection, *named, check) != named)
        return {};
    const PropertyReply name = property(connection, *named, atom(connection, "_NET_WM_NAME"),
                                        atom(connection, "UTF8_STRING"));
    if (!name || name->format != 8)
        return {};
    std::string text(static_cast<const char *>(xcb_get_property_value(name.get())),
                     std::size_t(xcb_get_property_value_length(name.get())));
    return text.substr(0, text.find('\0'));
#else
    return {};
#endif
}

} // namespace rt
