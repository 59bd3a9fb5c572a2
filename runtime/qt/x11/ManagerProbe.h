#pragma once

#include "Desktop.h"
#include "X11Screen.h"

#include <QMargins>
#include <QSize>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

class QWidget;

namespace rt::qt::x11 {

// Asks the running window manager what it keeps for a window of the form's
// kind. A manager constrains only a window it manages, that is a mapped one,
// and only it knows its rules (KWin keeps a taller client than asked, a
// tiling manager keeps its tile whatever is asked): so a small window of the
// form's class and type (titled with the program's name, not the form's
// title) is mapped, asked by a ConfigureRequest for a 1x1 client, read back
// the way `xwininfo -frame` reads a frame once the manager has handled every
// request sent before, and destroyed before the form is shown. A user may
// glimpse it: the manager's frame around one pixel, on the primary monitor,
// for the few milliseconds the manager takes.
//
// It works over a connection of its own: Qt reads every event of its own
// connection on a thread of its own, and the answers here are events. The
// answer is collected on a thread of its own too, from the moment the probe
// is mapped: the manager's round trips then pass while Qt starts and the form
// is built, instead of on the way to the form's map.
class ManagerProbe {
public:
    struct Answer {
        QMargins frame;  // the client's distance from the frame's outer edges
        QSize kept;      // the client size kept for a 1x1 request
        // Whether the frame is all a user sees of it. Not where the manager's
        // top-level window has an alpha channel, the frame fills it to its
        // edges (told or not), and a side is not opaque out to the edge: a
        // see-through shadow counted as frame (weston's XWayland manager,
        // which counts it in _NET_FRAME_EXTENTS too, set a few milliseconds
        // after the map), or a frame not drawn in time to tell.
        bool seen;
    };

    // The properties that tell a manager what kind of window it has
    // (WM_CLASS, _NET_WM_WINDOW_TYPE, _MOTIF_WM_HINTS): the probe carries
    // the form's, so that it is framed and constrained as the form.
    struct Kind {
        struct Property {
            xcb_atom_t name;
            xcb_atom_t type; // XCB_ATOM_NONE: not set
            uint8_t format;
            std::vector<uint8_t> bytes;
            friend bool operator==(const Property &, const Property &) = default;
        };
        std::vector<Property> properties;
        friend bool operator==(const Kind &, const Kind &) = default;

        // As the form's X window has them.
        static Kind of(xcb_connection_t *connection, xcb_window_t window, const Desktop::Atoms &atoms);
    };

    // Starts asking: the probe maps while the rest of the form is built.
    // The form must have its X window.
    ManagerProbe(const X11Screen &screen, const Desktop::Atoms &atoms, QWidget *form);
    // Starts asking before the form exists, with the kind it will have, over
    // a connection the probe takes over (screen's).
    ManagerProbe(const X11Screen &screen, const Desktop::Atoms &atoms, const Kind &kind);
    ~ManagerProbe();
    ManagerProbe(const ManagerProbe &) = delete;
    ManagerProbe &operator=(const ManagerProbe &) = delete;

    // The manager's answer, waited for on first use; empty when the manager
    // did not map the probe at all (it went away, or stopped answering).
    const std::optional<Answer> &answer();

    // The probe goes away; an answer collected stays, and one not collected
    // stays empty.
    void close();

    // Whether the probe was asked as a window of the form's kind: false
    // when the form's properties are not those it was given in advance.
    // They are read over the caller's connection: the probe's own belongs
    // to the collecting thread, whose waits would not wake for events a
    // reply read there had already taken off the socket.
    bool askedAs(QWidget *form, xcb_connection_t *connection) const;

private:
    void ask();
    void collect();
    void stopCollecting();
    bool wait(const std::function<bool(const xcb_generic_event_t *)> &until, std::chrono::milliseconds bound);
    void roundTrip();

    X11Screen m_screen;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_probe = XCB_WINDOW_NONE;
    xcb_window_t m_marker = XCB_WINDOW_NONE;
    Desktop::Atoms m_atoms;
    Kind m_kind;
    uint16_t m_markerSize = 1;
    bool m_markerAnswers = true;
    bool m_collected = false;
    std::optional<Answer> m_answer;
    // Woken by stopCollecting(), so that a wait for a manager that has not
    // answered yet ends at once when the answer is no longer wanted.
    int m_stop = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_collector;
};

} // namespace rt::qt::x11
