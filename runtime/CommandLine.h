#pragma once

#include "ReportText.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {

// An option the toolkit reads from the same command line (Qt's -platform,
// -display ...): accepted and left in place for the toolkit.
struct ToolkitOption {
    enum class Form {
        Flag,     // -reverse
        Value,    // -platform NAME
        Attached, // -qmljsdebugger=PORT
        Either,   // -style NAME or -style=NAME
    };
    std::string_view name; // with one leading dash
    Form form;
    std::string_view valueName = {};
};

// What the command line asks for. Parsing is a pure function: it reads no
// display and writes nothing, so --help and --version answer anywhere.
struct CommandLine {
    enum class Action { Show, Print, Help, Version, Misuse };
    Action action = Action::Show;
    // For Misuse: the line that says what is wrong.
    std::string misuse;
    // For Print: the form of the report (--format).
    ReportFormat format = ReportFormat::Text;
    // The toolkit options given, by name without dashes, with their values.
    std::vector<std::pair<std::string, std::string>> toolkit;

    // The value of the last toolkit option of this name, if given.
    const std::string *toolkitValue(std::string_view name) const;
};

// The arguments after the program's name. A toolkit option is also taken
// with two leading dashes, as the toolkit takes it.
CommandLine parseCommandLine(std::span<const std::string_view> arguments, std::span<const ToolkitOption> toolkit);
CommandLine parseCommandLine(int argc, char *argv[], std::span<const ToolkitOption> toolkit);

// The text --help prints, naming every option.
std::string usageText(std::span<const ToolkitOption> toolkit);

// Says what Help, Version or Misuse asks for: the text to stdout, or the one
// line to stderr. The exit status: 0, or 2 for a misuse.
int answer(const CommandLine &commandLine, std::span<const ToolkitOption> toolkit);

} // namespace rt
