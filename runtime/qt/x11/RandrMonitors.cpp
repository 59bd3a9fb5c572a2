#include "RandrMonitors.h"

#include "Xcb.h"

#include <xcb/randr.h>

#include <cstdlib>

namespace rt::qt::x11 {

using xcb::Reply;

std::optional<QRect> RandrMonitors::primary(const X11Screen &screen)
{
    xcb_connection_t *connection = screen.connection;
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!randr || !randr->present)
        return std::nullopt;

    // Both questions go out before either answer is awaited: one round trip.
    const auto monitorsCookie = xcb_randr_get_monitors(connection, screen.root, 1);
    const auto geometryCookie = xcb_get_geometry(connection, screen.root);
    xcb_generic_error_t *error = nullptr;
    const Reply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(connection, monitorsCookie, &error));
    std::free(error); // a server before RandR 1.5 does not know the request
    // The root's size now: the connection's setup still holds the size the
    // screen had when Qt connected.
    const Reply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
    if (!monitors)
        return std::nullopt;

    std::optional<QRect> first;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t &monitor = *it.data;
        const QRect area(monitor.x, monitor.y, monitor.width, monitor.height);
        if (monitor.primary)
            return area;
        if (!first)
            first = area;
    }
    if (first)
        return first;
    if (!root)
        return std::nullopt;
    return QRect(0, 0, root->width, root->height);
}

} // namespace rt::qt::x11
