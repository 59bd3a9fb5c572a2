#include "FrameProbe.h"

#include "runtime/qt/Trace.h"

#include <QWidget>

#include "Xcb.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace rt::qt::x11 {

namespace {

struct Placement {
    xcb_window_t frame;   // the manager's window, a child of the root
    QMargins margins;     // the client's distance from the frame window's edges
    QSize client;         // the client's size
    uint8_t depth;        // the frame window's (0: the border is the frame)
};

// Where the client sits in the window the manager put it in; empty while it
// is still a child of the root and not shown (not framed yet). A manager
// that shows it without a window of its own frames it with the window's
// border alone.
std::optional<Placement> placement(xcb_connection_t *connection, xcb_window_t client)
{
    xcb_generic_error_t *error = nullptr;
    const auto tree = xcb::checked(xcb_query_tree_reply(connection, xcb_query_tree(connection, client), &error), error);
    if (!tree)
        return std::nullopt;
    if (tree->parent == tree->root) {
        // Asked again after the map state: a manager may reparent and map
        // the window between the first question and that one (weston's
        // XWayland manager often does), and a window shown in its frame
        // must not be taken for one shown without.
        const auto attributesCookie = xcb_get_window_attributes(connection, client);
        const auto geometryCookie = xcb_get_geometry(connection, client);
        const auto againCookie = xcb_query_tree(connection, client);
        error = nullptr;
        const auto attributes = xcb::checked(xcb_get_window_attributes_reply(connection, attributesCookie, &error), error);
        error = nullptr;
        const auto geometry = xcb::checked(xcb_get_geometry_reply(connection, geometryCookie, &error), error);
        error = nullptr;
        const auto again = xcb::checked(xcb_query_tree_reply(connection, againCookie, &error), error);
        if (!attributes || !geometry || !again || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return std::nullopt;
        if (again->parent != again->root)
            return placement(connection, client);
        const int border = geometry->border_width;
        return Placement{client, QMargins(border, border, border, border),
                         QSize(geometry->width, geometry->height), 0};
    }
    const auto clientCookie = xcb_get_geometry(connection, client);
    const auto frameCookie = xcb_get_geometry(connection, tree->parent);
    error = nullptr;
    const auto inner = xcb::checked(xcb_get_geometry_reply(connection, clientCookie, &error), error);
    error = nullptr;
    const auto outer = xcb::checked(xcb_get_geometry_reply(connection, frameCookie, &error), error);
    if (!inner || !outer)
        return std::nullopt;
    const int left = inner->x + inner->border_width;
    const int top = inner->y + inner->border_width;
    return Placement{tree->parent,
                     QMargins(left, top, outer->width - left - inner->width - 2 * inner->border_width,
                              outer->height - top - inner->height - 2 * inner->border_width),
                     QSize(inner->width, inner->height), outer->depth};
}

// The alpha of each pixel of a one-pixel-thick strip of the frame window, in
// the order the strip is given. Empty while the window cannot be read (not
// viewable yet).
std::optional<std::vector<uint8_t>> alphas(xcb_connection_t *connection, xcb_window_t frame, int x, int y,
                                           int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::vector<uint8_t>();
    xcb_generic_error_t *error = nullptr;
    const auto image = xcb::checked(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, frame, int16_t(x), int16_t(y),
                                          uint16_t(width), uint16_t(height), ~0u),
                            &error),
        error);
    const std::size_t count = std::size_t(width) * std::size_t(height);
    if (!image || std::size_t(xcb_get_image_data_length(image.get())) < count * 4)
        return std::nullopt;
    const bool msbFirst = xcb_get_setup(connection)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    const uint8_t *data = xcb_get_image_data(image.get());
    std::vector<uint8_t> result(count);
    // 32 bits a pixel; an ARGB visual keeps alpha in the top byte.
    for (std::size_t i = 0; i < count; ++i)
        result[i] = msbFirst ? data[4 * i] : data[4 * i + 3];
    return result;
}

// How many opaque pixels lie next to the client, walking out from it.
int opaqueRun(const std::vector<uint8_t> &outward)
{
    int run = 0;
    while (run < int(outward.size()) && outward[std::size_t(run)] == 0xff)
        ++run;
    return run;
}

// The alpha of the frame window's pixels on each side of the client (left,
// top, right, bottom), through the middle of the client's edge, walking out
// from the client to the window's edge. Empty while the window cannot be read.
std::optional<std::array<std::vector<uint8_t>, 4>> sides(xcb_connection_t *connection, xcb_window_t frame,
                                                         const QMargins &m, const QSize &client)
{
    const int midX = m.left() + client.width() / 2;
    const int midY = m.top() + client.height() / 2;
    auto left = alphas(connection, frame, 0, midY, m.left(), 1);
    auto top = alphas(connection, frame, midX, 0, 1, m.top());
    auto right = alphas(connection, frame, m.left() + client.width(), midY, m.right(), 1);
    auto bottom = alphas(connection, frame, midX, m.top() + client.height(), 1, m.bottom());
    if (!left || !right || !top || !bottom)
        return std::nullopt;
    std::reverse(left->begin(), left->end());
    std::reverse(top->begin(), top->end());
    return std::array<std::vector<uint8_t>, 4>{std::move(*left), std::move(*top), std::move(*right),
                                               std::move(*bottom)};
}

// The frame really drawn: on each side, the opaque pixels from the client
// outward. Empty until the manager has drawn there.
std::optional<QMargins> drawnFrame(xcb_connection_t *connection, const Placement &at)
{
    if (at.depth != xcb::depthWithAlpha)
        return at.margins; // opaque through and through, or the window's own border
    const auto alpha = sides(connection, at.frame, at.margins, at.client);
    if (!alpha)
        return std::nullopt;
    const QMargins drawn(opaqueRun((*alpha)[0]), opaqueRun((*alpha)[1]), opaqueRun((*alpha)[2]),
                         opaqueRun((*alpha)[3]));
    // A side with room for a frame but nothing opaque next to the client is
    // not drawn yet.
    const QMargins m = at.margins;
    const bool pending = (m.left() > 0 && drawn.left() == 0) || (m.top() > 0 && drawn.top() == 0)
                         || (m.right() > 0 && drawn.right() == 0) || (m.bottom() > 0 && drawn.bottom() == 0);
    if (pending)
        return std::nullopt;
    return drawn;
}

} // namespace

std::optional<bool> FrameProbe::seeThrough(xcb_connection_t *connection, xcb_window_t frame,
                                           const QMargins &margins, const QSize &client)
{
    const auto alpha = sides(connection, frame, margins, client);
    if (!alpha)
        return std::nullopt;
    const auto blank = [](const std::vector<uint8_t> &side) {
        return std::all_of(side.begin(), side.end(), [](uint8_t a) { return a == 0; });
    };
    const auto opaque = [](const std::vector<uint8_t> &side) {
        return std::all_of(side.begin(), side.end(), [](uint8_t a) { return a == 0xff; });
    };
    for (const auto &side : *alpha) {
        if (!side.empty() && blank(side))
            return std::nullopt;
    }
    return !std::all_of(alpha->begin(), alpha->end(), opaque);
}

// The window maps here, before the load event fills the labels, and shows
// its frame around a client that Qt has not painted yet: Qt paints it from
// the event loop, after the load, so the first picture of the board already
// holds every label the load wrote.
std::optional<QMargins> FrameProbe::measure(xcb_connection_t *connection, QWidget *window)
{
    const trace::Span span("frame-probe");
    const auto client = static_cast<xcb_window_t>(window->winId());
    window->show();
    xcb_flush(connection);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
        if (const auto at = placement(connection, client)) {
            if (const auto frame = drawnFrame(connection, *at))
                return frame;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return std::nullopt;
}

} // namespace rt::qt::x11
