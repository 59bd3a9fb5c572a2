#include "RandrMonitors.h"

#include "Xcb.h"

#include <xcb/randr.h>

#include <cstdlib>

namespace rt::qt::x11 {

using xcb::Reply;

std::optional<WindowSystem::Monitor> RandrMonitors::primary(const X11Screen &screen, bool named)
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

    const auto monitorOf = [&](const xcb_randr_monitor_info_t &monitor, std::string chosen) {
        WindowSystem::Monitor found{QRect(monitor.x, monitor.y, monitor.width, monitor.height), true, {},
                                    std::move(chosen), {}};
        if (monitor.width_in_millimeters > 0 && monitor.height_in_millimeters > 0)
            found.millimetres = QSizeF(monitor.width_in_millimeters, monitor.height_in_millimeters);
        if (!named)
            return found;
        const Reply<xcb_get_atom_name_reply_t> name(
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, monitor.name), nullptr));
        if (name)
            found.name.assign(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
        return found;
    };
    const xcb_randr_monitor_info_t *first = nullptr;
    int count = 0;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        if (it.data->primary)
            return monitorOf(*it.data, "the RandR monitor flagged primary");
        if (!first)
            first = it.data;
        ++count;
    }
    if (first)
        return monitorOf(*first, count == 1 ? "the only RandR monitor" : "the first RandR monitor, as none is primary");
    if (!root)
        return std::nullopt;
    return WindowSystem::Monitor{QRect(0, 0, root->width, root->height), true, {},
                                 "the whole X screen, as RandR has no active monitor", {}};
}

} // namespace rt::qt::x11
