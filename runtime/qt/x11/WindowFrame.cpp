#include "WindowFrame.h"

#include "FrameProbe.h"
#include "Xcb.h"
#include "runtime/qt/Trace.h"

#include <QWidget>

#include <chrono>
#include <thread>

namespace rt::qt::x11 {

namespace {

// openbox answers within a millisecond; a manager that claims the request but
// never answers costs at most this once.
constexpr std::chrono::milliseconds answerTimeout{250};

void requestFrameExtents(const X11Screen &screen, xcb_window_t window, xcb_atom_t request)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(screen.connection, 0, screen.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(screen.connection);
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

// The frame an EWMH manager says it will put around the unmapped window.
std::optional<QMargins> askedFrame(const X11Screen &screen, const Desktop &desktop, QWidget *window)
{
    const trace::Span span("frame-request");
    const auto native = static_cast<xcb_window_t>(window->winId());
    requestFrameExtents(screen, native, desktop.atoms.requestFrameExtents);
    const auto deadline = std::chrono::steady_clock::now() + answerTimeout;
    for (;;) {
        if (auto answer = readFrameExtents(screen.connection, native, desktop.atoms.frameExtents))
            return answer;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

} // namespace

Frame WindowFrame::learn(const X11Screen &screen, const Desktop &desktop,
                         const std::optional<ManagerProbe::Answer> &probed, QWidget *window)
{
    if (!desktop.managerRuns())
        return Frame::known(QMargins(), "none, as no window manager runs");
    // On XWayland a manager that leaves windows unframed on the X side
    // (wlroots') leaves the frame to the compositor, which draws one (sway)
    // or none (cage) and tells an X client nothing of it.
    if (desktop.onXWayland && probed && probed->frame.isNull())
        return Frame::drawnBySystem();
    if (readable(probed))
        return Frame::known(probed->frame, "measured around a probe window the manager framed");
    if (desktop.answersFrameRequests) {
        if (const auto frame = askedFrame(screen, desktop, window))
            return Frame::known(*frame, "_NET_FRAME_EXTENTS, asked with _NET_REQUEST_FRAME_EXTENTS");
        return Frame::unknown("window frame not told by the window manager within "
                              + std::to_string(answerTimeout.count()) + " ms");
    }
    // Qt's own figure for a shown window would count a manager's see-through
    // shadow as frame; the measured one does not.
    if (const auto frame = FrameProbe::measure(screen.connection, window))
        return Frame::known(*frame, "measured around the window where the manager drew it");
    return Frame::unknown("window frame not drawn by the window manager in time to be measured");
}

} // namespace rt::qt::x11
