#pragma once

#include "runtime/CommandLine.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace rt::qt {

// Whether Qt will open a display, asked before Qt starts: when none opens,
// Qt aborts with a core file after a paragraph about plugins and
// reinstalling, where one line is all a user needs. It follows Qt's own
// choice: the platforms Qt tries, in Qt's order, each asked the way its
// plugin asks (is the plugin there, does the compositor or X server answer).
// The first that would work is the one Qt takes.
class DisplayCheck {
public:
    // The command line as the program parsed it: a -platform there is a
    // toolkit option's value, never the value of another option.
    explicit DisplayCheck(const CommandLine &commandLine);

    // Empty when Qt will find a platform that works; otherwise the one line
    // that says why none does. X11 is asked at most 10 s.
    std::optional<QByteArray> problem() const;

private:
    // The platforms Qt tries, in its order (names as Qt takes them, with any
    // ":options").
    std::vector<QByteArray> m_platforms;
};

} // namespace rt::qt
