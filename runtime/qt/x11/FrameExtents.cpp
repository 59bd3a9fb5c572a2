#include "FrameExtents.h"

#include "FrameProbe.h"
#include "Xcb.h"
#include "runtime/qt/Trace.h"

#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <thread>

namespace rt::qt::x11 {

namespace {

// openbox answers within a millisecond; a manager that claims the request but
// never answers costs at most this once.
constexpr std::chrono::milliseconds answerTimeout{250};

using xcb::Reply;

enum class Manager { None, Silent, Answers };

// Only the root of the program's own X screen counts: a manager of another
// screen neither frames nor places this window. A manager answers frame
// requests when it lists them as supported.
Manager frameManager(const X11Screen &screen, xcb_atom_t check, xcb_atom_t supportedList, xcb_atom_t request)
{
    xcb_connection_t *connection = screen.connection;
    const xcb_window_t root = screen.root;
    // Both questions to the root go out before either answer is awaited.
    const auto checkCookie = xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1);
    const auto supportedCookie = xcb_get_property(connection, 0, root, supportedList, XCB_ATOM_ATOM, 0, 4096);
    const Reply<xcb_get_property_reply_t> checkReply(xcb_get_property_reply(connection, checkCookie, nullptr));
    const Reply<xcb_get_property_reply_t> supported(xcb_get_property_reply(connection, supportedCookie, nullptr));
    if (!xcb::managerCheckWindow(connection, checkReply, check))
        return Manager::None;

    if (!supported || supported->type != XCB_ATOM_ATOM)
        return Manager::Silent;
    const auto *atoms = static_cast<xcb_atom_t *>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    return std::find(atoms, atoms + count, request) != atoms + count ? Manager::Answers : Manager::Silent;
}

void requestFrameExtents(const X11Screen &screen, xcb_window_t window, xcb_atom_t request)
{
    xcb_connection_t *connection = screen.connection;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(connection, 0, screen.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

std::optional<QMargins> readFrameExtents(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t extents)
{
    const auto reply = xcb::property(connection, window, extents, XCB_ATOM_CARDINAL, 4);
    if (!reply || reply->type != XCB_ATOM_CARDINAL || xcb_get_property_value_length(reply.get()) < 16)
        return std::nullopt;
    const auto *v = static_cast<uint32_t *>(xcb_get_property_value(reply.get()));
    // left, right, top, bottom
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

} // namespace

FrameExtents::FrameExtents(const X11Screen &screen, QWidget *window) : m_screen(screen), m_window(window)
{
    const trace::Span span("frame-request");
    const auto [check, supported, request, extents] = xcb::atoms(
        screen.connection,
        {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS"});
    m_extentsAtom = extents;
    switch (frameManager(screen, check, supported, request)) {
    case Manager::None:
        m_known = QMargins();
        return;
    case Manager::Silent:
        m_measure = true; // when the window is complete, see margins()
        return;
    case Manager::Answers:
        break;
    }
    xcb_window_t native;
    {
        // A bare window makes its X window in show(): this part is no
        // cost of asking for the frame, so the trace keeps it apart.
        const trace::Span step("native-window");
        native = static_cast<xcb_window_t>(window->winId());
    }
    requestFrameExtents(screen, native, request);
    m_deadline = std::chrono::steady_clock::now() + answerTimeout;
}

std::optional<QMargins> FrameExtents::margins()
{
    // Qt's own figure for a shown window counts a manager's see-through
    // shadow as frame; the measured one does not. A frame that could not be
    // measured is not known.
    if (m_measure) {
        if (!m_measured) {
            m_measured = true;
            m_known = FrameProbe::measure(m_screen.connection, m_window);
        }
        return m_known;
    }
    if (m_window->isVisible() && m_window->windowHandle())
        return m_window->windowHandle()->frameMargins();
    if (m_known)
        return *m_known;
    const auto window = static_cast<xcb_window_t>(m_window->winId());
    const trace::Span span("frame-wait");
    for (;;) {
        if (auto answer = readFrameExtents(m_screen.connection, window, m_extentsAtom))
            return *(m_known = answer);
        if (std::chrono::steady_clock::now() >= m_deadline)
            return *(m_known = QMargins());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

} // namespace rt::qt::x11
