#pragma once

#include "X11Screen.h"

#include <string>

namespace rt::qt::x11 {

// What the program's X screen says of its window manager, read once when the
// run starts and asked by every other part (the manager probe, the frame,
// placement, the report's header): whether a manager runs, whether it speaks
// EWMH and answers frame requests, and the name it gives itself. Each screen
// may have a manager of its own; only this one's counts.
struct Desktop {
    // The atoms the X11 parts use, interned together: one round trip.
    struct Atoms {
        xcb_atom_t managerSelection;    // WM_Sn of this screen
        xcb_atom_t supportingCheck;     // _NET_SUPPORTING_WM_CHECK
        xcb_atom_t supported;           // _NET_SUPPORTED
        xcb_atom_t requestFrameExtents; // _NET_REQUEST_FRAME_EXTENTS
        xcb_atom_t frameExtents;        // _NET_FRAME_EXTENTS
        xcb_atom_t netName;             // _NET_WM_NAME
        xcb_atom_t utf8String;          // UTF8_STRING
        xcb_atom_t wmClass;             // WM_CLASS
        xcb_atom_t windowType;          // _NET_WM_WINDOW_TYPE
        xcb_atom_t motifHints;          // _MOTIF_WM_HINTS
        xcb_atom_t userTime;            // _NET_WM_USER_TIME
    };

    Atoms atoms{};
    // A manager owns WM_Sn (ICCCM 4.3).
    bool ownsSelection = false;
    // A client holds SubstructureRedirect on the root, which only one can:
    // a manager older than ICCCM 2 (twm sets no EWMH property either).
    bool redirects = false;
    // An EWMH manager runs (its check window names itself; a value left
    // behind by one that has gone does not) and lists
    // _NET_REQUEST_FRAME_EXTENTS as supported.
    bool answersFrameRequests = false;
    // What the manager calls itself: _NET_WM_NAME on its check window, or
    // without EWMH the class of the window that owns WM_Sn. Empty when
    // nothing names it: no name is guessed.
    std::string managerName;
    // The X server is XWayland (it has the XWAYLAND extension, or, before
    // Xwayland 23, names its RandR monitors XWAYLANDn): a Wayland compositor
    // shows the X windows, and may frame them itself.
    bool onXWayland = false;

    bool managerRuns() const { return ownsSelection || redirects; }

    static Desktop read(const X11Screen &screen);
};

} // namespace rt::qt::x11
