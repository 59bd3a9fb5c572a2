#pragma once

#include "Desktop.h"
#include "ManagerProbe.h"
#include "runtime/CommandLine.h"

#include <memory>
#include <optional>

namespace rt::qt::x11 {

// The window manager asked while Qt starts. Once the display check has found
// that Qt will run on X11, its connection reads the desktop (Desktop) and,
// where a manager runs, maps the probe with the kind the form will have:
// the manager frames it during the milliseconds Qt spends starting, on the
// core Qt leaves free, instead of after Qt has started, on the way to the
// form's map. The X11 system takes both over when it is made; a probe whose
// kind turns out not to be the form's is asked again (ManagerProbe::askedAs).
class EarlyAsk {
public:
    struct Asked {
        int screenNumber;
        Desktop desktop;
        std::unique_ptr<ManagerProbe> probe; // none where no manager runs
    };

    // connection: the display check's, on screenNumber; taken over.
    static void begin(xcb_connection_t *connection, int screenNumber, const CommandLine &commandLine,
                      const char *programPath);
    // What was asked for this X screen, once; empty where nothing was (or for
    // another screen, whose manager may be another).
    static std::optional<Asked> take(int screenNumber);
};

} // namespace rt::qt::x11
