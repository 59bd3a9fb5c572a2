/*
 * Reads window state straight from the X server over an xcb connection opened at construction and
 * closed at destruction, so tests can compare it with what the toolkit reports. Each query sends
 * one request and blocks on its reply, which Reply frees with std::free. A missing reply gives an
 * empty or default result, not an error. Property reads intern the name as an atom, then fetch raw
 * bytes that windowProperty, frameExtents and xftDpi decode. Copying is deleted so the connection
 * is disconnected exactly once.
 */
#pragma once

// What the X server and the window manager themselves say about a window,
// read by the tests over a connection of their own.

#include <QByteArray>
#include <QMargins>
#include <QSize>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace xtest {

// Owns a malloc'd xcb reply and releases it with std::free at scope end; it holds null when the
// request failed.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A second connection to the server, so that nothing Qt caches is read back.
class X11 {
public:
    X11() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~X11() { xcb_disconnect(m_connection); }
    X11(const X11 &) = delete;
    X11 &operator=(const X11 &) = delete;

    bool connected() const { return xcb_connection_has_error(m_connection) == 0; }
    // The first screen in the connection setup, since xcb_connect was given no screen number to
    // report.
    xcb_window_t root() const { return screen()->root; }
    QSize screenSize() const { return {screen()->width_in_pixels, screen()->height_in_pixels}; }

    // longs counts 32-bit units, so the default reads at most 4096 bytes and longer values are cut
    // off. A reply type of NONE means the property is not set.
    QByteArray property(xcb_window_t window, const char *name, xcb_atom_t type, uint32_t longs = 1024) const
    {
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, atom(name), type, 0, longs),
                                   nullptr),
            &std::free);
        if (!reply || reply->type == XCB_ATOM_NONE)
            return {};
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    std::optional<xcb_window_t> windowProperty(xcb_window_t window, const char *name) const
    {
        const QByteArray value = property(window, name, XCB_ATOM_WINDOW, 1);
        // Fewer than 4 bytes means the property is unset or not of type WINDOW.
        if (value.size() < 4)
            return std::nullopt;
        xcb_window_t named;
        std::memcpy(&named, value.constData(), sizeof named);
        return named;
    }

    // An EWMH manager names its check window on the root, and the check
    // window names itself.
    bool managerRunning() const
    {
        const auto named = windowProperty(root(), "_NET_SUPPORTING_WM_CHECK");
        // Both lookups must succeed and agree; an empty optional never equals a set one.
        return named && windowProperty(*named, "_NET_SUPPORTING_WM_CHECK") == named;
    }

    // _NET_FRAME_EXTENTS as left, top, right, bottom; none when unset.
    std::optional<QMargins> frameExtents(xcb_window_t window) const
    {
        const QByteArray value = property(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, 4);
        if (value.size() < 16)
            return std::nullopt;
        uint32_t v[4]; // left, right, top, bottom
        std::memcpy(v, value.constData(), sizeof v);
        // Stored order left, right, top, bottom becomes QMargins order; e.g. 1,1,20,4 gives left
        // 1, top 20, right 1, bottom 4.
        return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }

    QSize windowSize(xcb_window_t window) const
    {
        const Reply<xcb_get_geometry_reply_t> reply(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr), &std::free);
        return reply ? QSize(reply->width, reply->height) : QSize();
    }

    bool viewable(xcb_window_t window) const
    {
        const Reply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
            &std::free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    xcb_window_t inputFocus() const
    {
        const Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr), &std::free);
        return reply ? reply->focus : xcb_window_t(XCB_NONE);
    }

    // Xft.dpi from the server's resource database (what xrdb -merge set).
    std::optional<int> xftDpi() const
    {
        // Up to 256 KiB of resources. The first matching line wins, and toInt gives 0 for a
        // non-number.
        for (const QByteArray &line : property(root(), "RESOURCE_MANAGER", XCB_ATOM_STRING, 1 << 16).split('\n')) {
            if (line.startsWith("Xft.dpi:"))
                return line.mid(int(std::strlen("Xft.dpi:"))).trimmed().toInt();
        }
        return std::nullopt;
    }

private:
    const xcb_screen_t *screen() const { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data; }

    xcb_atom_t atom(const char *name) const
    {
        const Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        // NONE makes the following property request fail, so property() returns empty.
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_connection_t *m_connection;
};

} // namespace xtest
