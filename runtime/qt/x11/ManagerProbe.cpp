#include "ManagerProbe.h"

#include "FrameProbe.h"
#include "RandrMonitors.h"
#include "Xcb.h"
#include "runtime/qt/Trace.h"

#include <QWidget>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>

namespace rt::qt::x11 {

namespace {

using xcb::Reply;
using Clock = std::chrono::steady_clock;

// A manager maps a window it was asked to map, however long it takes to
// start it; this bound only keeps a program from hanging on a manager that
// has stopped answering altogether.
constexpr std::chrono::seconds mapBound{30};
// A manager that does not pass on a configure request of a window it does
// not manage (none of Debian's) costs this once; then it is not asked again.
constexpr std::chrono::seconds roundTripBound{2};

// A manager draws the frame of a window it has just framed within this, or
// its frame is not read.
constexpr std::chrono::seconds drawBound{1};

// ICCCM's WM_SIZE_HINTS flags.
constexpr uint32_t userPosition = 1;
constexpr uint32_t userSize = 2;

} // namespace

ManagerProbe::Kind ManagerProbe::Kind::of(xcb_connection_t *connection, xcb_window_t window,
                                          const Desktop::Atoms &atoms)
{
    const std::array<xcb_atom_t, 3> names{atoms.wmClass, atoms.windowType, atoms.motifHints};
    std::array<xcb_get_property_cookie_t, names.size()> cookies;
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_get_property(connection, 0, window, names[i], XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    Kind kind;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Reply<xcb_get_property_reply_t> value(xcb_get_property_reply(connection, cookies[i], nullptr));
        Property property{names[i], XCB_ATOM_NONE, 0, {}};
        if (value && value->type != XCB_ATOM_NONE) {
            const auto *bytes = static_cast<const uint8_t *>(xcb_get_property_value(value.get()));
            const int length = xcb_get_property_value_length(value.get());
            property = {names[i], value->type, value->format, std::vector<uint8_t>(bytes, bytes + length)};
        }
        kind.properties.push_back(std::move(property));
    }
    return kind;
}

ManagerProbe::ManagerProbe(const X11Screen &screen, const Desktop::Atoms &atoms, QWidget *form)
    : m_screen(screen), m_atoms(atoms)
{
    const trace::Span span("manager-ask");
    m_connection = xcb_connect(X11Screen::displayName().c_str(), nullptr);
    if (xcb_connection_has_error(m_connection)) {
        close();
        return;
    }
    m_kind = Kind::of(m_connection, static_cast<xcb_window_t>(form->winId()), atoms);
    ask();
}

ManagerProbe::ManagerProbe(const X11Screen &screen, const Desktop::Atoms &atoms, const Kind &kind)
    : m_screen(screen), m_connection(screen.connection), m_atoms(atoms), m_kind(kind)
{
    const trace::Span span("manager-ask-early");
    if (xcb_connection_has_error(m_connection)) {
        close();
        return;
    }
    ask();
}

ManagerProbe::~ManagerProbe()
{
    close();
}

bool ManagerProbe::askedAs(QWidget *form, xcb_connection_t *connection) const
{
    if (!m_connection || xcb_connection_has_error(m_connection))
        return false;
    return Kind::of(connection, static_cast<xcb_window_t>(form->winId()), m_atoms) == m_kind;
}

void ManagerProbe::ask()
{
    xcb_connection_t *c = m_connection;

    // Where the form will open: the middle of the primary monitor. The
    // position is the probe's own (USPosition): twm places a window without
    // one by hand, holding the whole server until a person clicks.
    QPoint at(0, 0);
    if (const auto monitor = RandrMonitors::primary(m_screen))
        at = monitor->pixels.center();

    // Mapped at 2x2 and then asked for 1x1, as any window is asked to
    // shrink: fluxbox keeps a taller client for a window mapped at 1x1 than
    // for one that asks to become 1x1.
    m_probe = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_probe, m_screen.root, int16_t(at.x()), int16_t(at.y()), 2, 2, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    for (const Kind::Property &property : m_kind.properties) {
        if (property.type != XCB_ATOM_NONE && property.format >= 8)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_probe, property.name, property.type, property.format,
                                uint32_t(property.bytes.size() / (property.format / 8)), property.bytes.data());
    }
    std::array<uint32_t, 18> hints{};
    hints[0] = userPosition | userSize;
    hints[1] = uint32_t(at.x());
    hints[2] = uint32_t(at.y());
    hints[3] = hints[4] = 2;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_probe, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        uint32_t(hints.size()), hints.data());
    // A title of its own, the program's name: aewm++ crashes when it lets go
    // of a window that has none.
    static constexpr char title[] = "coordboard";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_probe, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(sizeof title - 1), title);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_probe, m_atoms.netName, m_atoms.utf8String, 8, uint32_t(sizeof title - 1), title);
    // Not to be given the focus: EWMH managers leave a window with user
    // time 0 unfocused, and the form's own focus is not disturbed.
    const uint32_t never = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_probe, m_atoms.userTime, XCB_ATOM_CARDINAL, 32, 1, &never);

    // Never mapped: its configure requests come back from the manager in
    // the order they were sent, after everything sent before them.
    m_marker = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_marker, m_screen.root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_map_window(c, m_probe);
    xcb_flush(c);

    // Without a way to stop it, no thread: the answer is then collected
    // when it is first wanted.
    m_stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stop < 0)
        return;
    try {
        m_collector = std::thread([this] { collect(); });
    } catch (const std::system_error &) {
        // No thread to be had: collected when wanted, as without one.
    }
}

// Reads events until one satisfies until; false when the bound passed, the
// connection broke or the answer stopped being wanted first.
bool ManagerProbe::wait(const std::function<bool(const xcb_generic_event_t *)> &until,
                        std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    xcb_flush(m_connection);
    for (;;) {
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
            if (until(event.get()))
                return true;
        }
        if (xcb_connection_has_error(m_connection) || m_stopping)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        std::array<pollfd, 2> fds{{{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_stop, POLLIN, 0}}};
        ::poll(fds.data(), m_stop >= 0 ? 2 : 1, int(std::min<long long>(left.count(), 1000)) + 1);
    }
}

// Returns once the manager has handled every request sent before: it passes
// on a configure request of a window it does not manage after reading all
// that came earlier. A manager that answers its events in two passes (awesome
// adds its title bar when it next refreshes) has finished the first pass by
// the answer to the second request.
void ManagerProbe::roundTrip()
{
    for (int pass = 0; pass < 2 && m_markerAnswers; ++pass) {
        m_markerSize = m_markerSize == 1 ? 2 : 1;
        const uint32_t size[] = {m_markerSize, m_markerSize};
        xcb_configure_window(m_connection, m_marker, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        const xcb_window_t marker = m_marker;
        const uint16_t wanted = m_markerSize;
        m_markerAnswers = wait(
            [marker, wanted](const xcb_generic_event_t *event) {
                if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
                    return false;
                const auto *configured = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
                return configured->window == marker && configured->width == wanted;
            },
            roundTripBound);
    }
}

void ManagerProbe::collect()
{
    const trace::Span span("manager-collect");
    const xcb_window_t probe = m_probe;
    const bool mapped = wait(
        [probe](const xcb_generic_event_t *event) {
            return (event->response_type & 0x7f) == XCB_MAP_NOTIFY
                   && reinterpret_cast<const xcb_map_notify_event_t *>(event)->window == probe;
        },
        mapBound);
    if (!mapped)
        return;
    // Asked once the manager has it in hand: a manager that finishes
    // framing later (awesome adds its title bar when it next refreshes)
    // does so before it answers the round trip below.
    const uint32_t one[] = {1, 1};
    xcb_configure_window(m_connection, m_probe, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, one);
    roundTrip();

    // Read as `xwininfo -frame` reads it: the top-level window under the
    // root that holds the probe, with its X border; the direct parent may be
    // a client-sized wrapper (KWin, fvwm).
    xcb_connection_t *c = m_connection;
    xcb_generic_error_t *error = nullptr;
    const auto client = xcb::checked(xcb_get_geometry_reply(c, xcb_get_geometry(c, m_probe), &error), error);
    if (!client)
        return;
    xcb_window_t top = m_probe;
    for (;;) {
        error = nullptr;
        const auto tree = xcb::checked(xcb_query_tree_reply(c, xcb_query_tree(c, top), &error), error);
        if (!tree)
            return;
        if (tree->parent == tree->root)
            break;
        top = tree->parent;
    }
    const auto geometryCookie = xcb_get_geometry(c, top);
    const auto placeCookie = xcb_translate_coordinates(c, m_probe, top, 0, 0);
    const auto extents = xcb::property(c, m_probe, m_atoms.frameExtents, XCB_ATOM_CARDINAL, 4);
    error = nullptr;
    const auto outer = xcb::checked(xcb_get_geometry_reply(c, geometryCookie, &error), error);
    error = nullptr;
    const auto place = xcb::checked(xcb_translate_coordinates_reply(c, placeCookie, &error), error);
    if (!outer || !place)
        return;

    // The probe's place inside the top-level window, and the frame that
    // window makes with its border (a manager that frames nothing leaves
    // the probe's own border).
    const QMargins inside(place->dst_x, place->dst_y, outer->width - place->dst_x - client->width,
                          outer->height - place->dst_y - client->height);
    const int outerBorder = outer->border_width;
    const QMargins whole = inside + QMargins(outerBorder, outerBorder, outerBorder, outerBorder);

    Answer found;
    found.kept = QSize(client->width, client->height);
    found.frame = whole;
    if (extents && extents->type == XCB_ATOM_CARDINAL && xcb_get_property_value_length(extents.get()) >= 16) {
        // The visible frame, where the manager tells it: mutter's and
        // metacity's frame windows also hold invisible resize borders.
        const int border = client->border_width;
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(extents.get()));
        found.frame = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])) + QMargins(border, border, border, border);
    }
    // A frame that fills a window with an alpha channel is all a user
    // sees only where none of it is see-through (awesome's; not weston's,
    // which holds its shadow).
    found.seen = true;
    if (outer->depth == xcb::depthWithAlpha && found.frame == whole) {
        const QSize size(client->width, client->height);
        const auto deadline = Clock::now() + drawBound;
        std::optional<bool> seeThrough;
        while (!(seeThrough = FrameProbe::seeThrough(c, top, inside, size)) && Clock::now() < deadline
               && !m_stopping)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        found.seen = seeThrough == false;
        trace::mark(found.seen ? "manager-frame-opaque" : "manager-frame-see-through");
    }
    m_answer = found;
}

const std::optional<ManagerProbe::Answer> &ManagerProbe::answer()
{
    if (!m_collected) {
        m_collected = true;
        const trace::Span span("manager-answer");
        if (m_collector.joinable())
            m_collector.join();
        else
            collect();
        close();
    }
    return m_answer;
}

void ManagerProbe::stopCollecting()
{
    if (m_collector.joinable()) {
        m_stopping = true;
        const uint64_t one = 1;
        if (::write(m_stop, &one, sizeof one) != sizeof one) {
            // Still stops: the wait looks at m_stopping at least once a second.
        }
        m_collector.join();
    }
    if (m_stop >= 0) {
        ::close(m_stop);
        m_stop = -1;
    }
}

// Whatever was not asked for by now never will be: the answer stays empty.
void ManagerProbe::close()
{
    stopCollecting();
    if (!m_collected)
        m_answer.reset();
    m_collected = true;
    if (!m_connection)
        return;
    if (!xcb_connection_has_error(m_connection)) {
        if (m_probe != XCB_WINDOW_NONE)
            xcb_destroy_window(m_connection, m_probe);
        if (m_marker != XCB_WINDOW_NONE)
            xcb_destroy_window(m_connection, m_marker);
        xcb_flush(m_connection);
    }
    xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_probe = m_marker = XCB_WINDOW_NONE;
}

} // namespace rt::qt::x11
