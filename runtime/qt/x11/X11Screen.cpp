#include "X11Screen.h"

#include <QGuiApplication>

// Only for the screen number Xlib parsed from the display name; kept out of
// every other file, since Xlib's macros (None, Bool, Status) clash with Qt's.
#include <X11/Xlib.h>

#include <cstdlib>

namespace rt::qt::x11 {

namespace {

// The number Qt connected with: from its Xlib display when it has one (that
// also covers a -display argument, which Qt has taken out of argv by now),
// otherwise parsed from DISPLAY as xcb_connect parses it.
int screenNumber(const QNativeInterface::QX11Application &x11)
{
    if (Display *display = x11.display())
        return DefaultScreen(display);
    char *host = nullptr;
    int display = 0;
    int screen = 0;
    const bool parsed = xcb_parse_display(nullptr, &host, &display, &screen) != 0;
    std::free(host);
    return parsed ? screen : 0;
}

} // namespace

std::optional<X11Screen> X11Screen::ofThisProgram()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    const int number = screenNumber(*x11);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < number && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0)
        return std::nullopt;
    return X11Screen{connection, number, screens.data->root};
}

std::string X11Screen::displayName()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (Display *display = x11 ? x11->display() : nullptr)
        return DisplayString(display);
    const char *name = std::getenv("DISPLAY");
    return name ? name : "";
}

} // namespace rt::qt::x11
