#pragma once

// What the X11 parts of the Qt backend ask of xcb alike: replies that free
// themselves, atoms, properties, whether an EWMH window manager runs.

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace rt::qt::x11::xcb {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

// A reply whose error, if any, is dropped here instead of reaching Qt's
// event queue as a warning: a window that a manager has just destroyed or
// not yet made viewable is an answer, not a fault.
template <class T> Reply<T> checked(T *reply, xcb_generic_error_t *error)
{
    std::free(error);
    return Reply<T>(reply);
}

// A window of this depth has an alpha channel: a manager's frame window may
// hold a see-through shadow around the frame a user sees.
inline constexpr uint8_t depthWithAlpha = 32;

// Every name is sent before the first answer is awaited: one round trip to
// the server for all of them, not one each.
template <std::size_t N> std::array<xcb_atom_t, N> atoms(xcb_connection_t *connection, const char *const (&names)[N])
{
    std::array<xcb_intern_atom_cookie_t, N> cookies;
    for (std::size_t i = 0; i < N; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, N> result;
    for (std::size_t i = 0; i < N; ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        result[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    return result;
}

inline xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    return atoms(connection, {name})[0];
}

inline Reply<xcb_get_property_reply_t> property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name,
                                                xcb_atom_t type, uint32_t length)
{
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, length), nullptr));
}

inline std::optional<xcb_window_t> windowValue(const Reply<xcb_get_property_reply_t> &reply)
{
    if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<xcb_window_t *>(xcb_get_property_value(reply.get()));
}

// The window a running EWMH manager names in the root's
// _NET_SUPPORTING_WM_CHECK (given as read), when it names itself too: a value
// left behind by a manager that has gone fails that second test.
inline std::optional<xcb_window_t> managerCheckWindow(xcb_connection_t *connection,
                                                      const Reply<xcb_get_property_reply_t> &onRoot, xcb_atom_t check)
{
    const auto named = windowValue(onRoot);
    if (!named || windowValue(property(connection, *named, check, XCB_ATOM_WINDOW, 1)) != named)
        return std::nullopt;
    return named;
}

} // namespace rt::qt::x11::xcb
