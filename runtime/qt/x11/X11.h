#pragma once

// What the rest of the Qt backend asks of the X11 part. The part is built
// as a whole where Qt has its X11 plugin and left out where it has not
// (NoX11.cpp answers then); nothing outside this folder includes xcb.

#include "runtime/CommandLine.h"
#include "runtime/qt/WindowSystem.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace rt::qt::x11 {

// Whether this build has the X11 part (CMake defines COORDBOARD_X11 where
// Qt has its X11 plugin); displayProblem() exists only where it has.
#ifdef COORDBOARD_X11
inline constexpr bool built = true;
#else
inline constexpr bool built = false;
#endif

// The X11 window system when Qt runs on X11; nullptr otherwise.
std::unique_ptr<WindowSystem> windowSystem();

// Whether the X server named by DISPLAY answers a new connection, asked
// before Qt starts: empty when it does, else why not. Only where built. The
// connection that answered is kept for askEarly().
std::optional<QByteArray> displayProblem();

// Qt is about to start on X11: the desktop is read and its window manager
// asked on the display check's connection while Qt starts (EarlyAsk).
void askEarly(const CommandLine &commandLine, const char *programPath);

// Qt's connection, watched from the moment Qt made it until Qt closes it,
// so that a message Qt writes about a failing X call can be told for what it
// is: the server gone.
void watchConnection();
void stopWatching();
bool connectionLost();

} // namespace rt::qt::x11
