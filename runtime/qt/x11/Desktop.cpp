#include "Desktop.h"

#include "Xcb.h"

#include <xcb/randr.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>

namespace rt::qt::x11 {

namespace {

using xcb::Reply;

Reply<xcb_get_property_reply_t> propertyReply(xcb_connection_t *connection, xcb_get_property_cookie_t cookie)
{
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(connection, cookie, nullptr));
}

// Text up to its first NUL, in the encoding its type names: EWMH types a
// name UTF8_STRING, ICCCM's STRING is Latin-1 (AfterStep writes its EWMH
// name as one). The report is UTF-8.
std::string text(const Reply<xcb_get_property_reply_t> &reply, xcb_atom_t utf8)
{
    if (!reply || reply->format != 8 || (reply->type != utf8 && reply->type != XCB_ATOM_STRING))
        return {};
    const QByteArray bytes(static_cast<const char *>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
    const qsizetype end = bytes.indexOf('\0');
    const QByteArray first = end < 0 ? bytes : bytes.first(end);
    return (reply->type == utf8 ? QString::fromUtf8(first) : QString::fromLatin1(first)).toStdString();
}

// The class in WM_CLASS: instance NUL class NUL, each Latin-1.
std::string windowClass(const Reply<xcb_get_property_reply_t> &reply)
{
    if (!reply || reply->format != 8)
        return {};
    const QByteArray both(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    const qsizetype split = both.indexOf('\0');
    if (split < 0)
        return {};
    const QByteArray name = both.mid(split + 1);
    const qsizetype end = name.indexOf('\0');
    return QString::fromLatin1(end < 0 ? name : name.first(end)).toStdString();
}

xcb_atom_t firstMonitorName(const Reply<xcb_randr_get_monitors_reply_t> &monitors)
{
    const auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get());
    return it.rem > 0 ? it.data->name : xcb_atom_t(XCB_ATOM_NONE);
}

bool startsWith(xcb_connection_t *connection, xcb_atom_t atom, std::string_view prefix)
{
    if (atom == XCB_ATOM_NONE)
        return false;
    xcb_generic_error_t *error = nullptr;
    const auto name =
        xcb::checked(xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), &error), error);
    if (!name)
        return false;
    const std::string_view text(xcb_get_atom_name_name(name.get()), std::size_t(xcb_get_atom_name_name_length(name.get())));
    return text.starts_with(prefix);
}

} // namespace

Desktop Desktop::read(const X11Screen &screen)
{
    xcb_connection_t *connection = screen.connection;
    const std::string selection = "WM_S" + std::to_string(screen.number);
    Desktop desktop;
    Atoms &a = desktop.atoms;
    std::tie(a.managerSelection, a.supportingCheck, a.supported, a.requestFrameExtents, a.frameExtents, a.netName,
             a.utf8String, a.wmClass, a.windowType, a.motifHints, a.userTime) =
        std::tuple_cat(xcb::atoms(connection, {selection.c_str(), "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED",
                                               "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS", "_NET_WM_NAME",
                                               "UTF8_STRING", "WM_CLASS", "_NET_WM_WINDOW_TYPE", "_MOTIF_WM_HINTS",
                                               "_NET_WM_USER_TIME"}));

    // Every question about the root goes out before the first answer is
    // awaited: one round trip.
    const auto ownerCookie = xcb_get_selection_owner(connection, a.managerSelection);
    const auto rootCookie = xcb_get_window_attributes(connection, screen.root);
    const auto checkCookie = xcb_get_property(connection, 0, screen.root, a.supportingCheck, XCB_ATOM_WINDOW, 0, 1);
    const auto supportedCookie = xcb_get_property(connection, 0, screen.root, a.supported, XCB_ATOM_ATOM, 0, 4096);
    static constexpr char xwaylandExtension[] = "XWAYLAND";
    const auto xwaylandCookie =
        xcb_query_extension(connection, uint16_t(sizeof xwaylandExtension - 1), xwaylandExtension);
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(connection, &xcb_randr_id);
    const bool hasRandr = randr && randr->present;
    xcb_randr_get_monitors_cookie_t monitorsCookie{};
    if (hasRandr)
        monitorsCookie = xcb_randr_get_monitors(connection, screen.root, 1);
    const Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(connection, ownerCookie, nullptr));
    const Reply<xcb_get_window_attributes_reply_t> root(
        xcb_get_window_attributes_reply(connection, rootCookie, nullptr));
    const auto check = propertyReply(connection, checkCookie);
    const auto supported = propertyReply(connection, supportedCookie);
    xcb_generic_error_t *error = nullptr;
    const auto monitors = hasRandr ? xcb::checked(xcb_randr_get_monitors_reply(connection, monitorsCookie, &error), error)
                                   : xcb::Reply<xcb_randr_get_monitors_reply_t>();

    const xcb_window_t selectionOwner =
        a.managerSelection != XCB_ATOM_NONE && owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
    desktop.ownsSelection = selectionOwner != XCB_WINDOW_NONE;
    desktop.redirects = root && (root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;

    // The check window's own check and its name go out together.
    bool ewmh = false;
    if (const auto named = xcb::windowValue(check)) {
        const auto againCookie = xcb_get_property(connection, 0, *named, a.supportingCheck, XCB_ATOM_WINDOW, 0, 1);
        const auto nameCookie = xcb_get_property(connection, 0, *named, a.netName, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
        const auto again = propertyReply(connection, againCookie);
        const auto name = propertyReply(connection, nameCookie);
        if (xcb::windowValue(again) == named) {
            ewmh = true;
            desktop.managerName = text(name, a.utf8String);
        }
    }
    if (ewmh && supported && supported->type == XCB_ATOM_ATOM) {
        const auto *listed = static_cast<const xcb_atom_t *>(xcb_get_property_value(supported.get()));
        const int count = xcb_get_property_value_length(supported.get()) / 4;
        desktop.answersFrameRequests = std::find(listed, listed + count, a.requestFrameExtents) != listed + count;
    }
    if (!ewmh && desktop.ownsSelection)
        desktop.managerName =
            windowClass(propertyReply(connection, xcb_get_property(connection, 0, selectionOwner, a.wmClass,
                                                                  XCB_ATOM_STRING, 0, 256)));
    const Reply<xcb_query_extension_reply_t> xwayland(xcb_query_extension_reply(connection, xwaylandCookie, nullptr));
    desktop.onXWayland = (xwayland && xwayland->present)
                         || (monitors && startsWith(connection, firstMonitorName(monitors), "XWAYLAND"));
    return desktop;
}

} // namespace rt::qt::x11
