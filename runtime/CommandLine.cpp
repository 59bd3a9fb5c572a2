/*
 * Turns the arguments after the program's name into a CommandLine, builds the --help text and
 * carries out the answers that need no window. parseCommandLine walks the arguments once. --format
 * takes a report form, and the program's own options are collected in a list. Any other dash-led
 * word must match a toolkit option by name and value form, or the parse stops at once with a
 * Misuse. After the loop the precedence table picks one action from the list, and answer prints
 * for Help, Version and Misuse, leaving Show and Print to the runtime.
 */
#include "CommandLine.h"

#include "Version.h"
#include "Words.h"

#include <algorithm>
#include <cstdio>

namespace rt {

namespace {

// One option the program reads itself: its exact spelling, the action it asks for, and its usage
// text, translated under "Usage" only when usageText prints it.
struct OwnOption {
    std::string_view name;
    CommandLine::Action action;
    const char *description;
};

// The parser and usageText both read this table, and the help text lists the options in this
// order. The parse loop recognises --format before it searches here, so the --format entry serves
// only the help text.
constexpr OwnOption ownOptions[] = {
    {"--print", CommandLine::Action::Print,
     QT_TRANSLATE_NOOP("Usage", "measure as the window does, print the report and exit; the\n"
                                "              board is not shown, but a window manager or compositor\n"
                                "              is asked with a small window of its own, which may show\n"
                                "              for a moment")},
    {"--format", CommandLine::Action::Show,
     QT_TRANSLATE_NOOP("Usage", "FORM after it: the form of the --print report, text (the\n"
                                "              default, with where each number comes from), markdown or\n"
                                "              json")},
    {"--help", CommandLine::Action::Help, QT_TRANSLATE_NOOP("Usage", "print this text and exit")},
    {"--version", CommandLine::Action::Version, QT_TRANSLATE_NOOP("Usage", "print the version and exit")},
};

// When more than one is given, the first of these wins.
constexpr CommandLine::Action precedence[] = {CommandLine::Action::Help, CommandLine::Action::Version,
                                              CommandLine::Action::Print};

// words says what is wrong with the argument, its %1.
CommandLine misuse(const char *words, std::string_view argument)
{
    CommandLine result;
    result.action = CommandLine::Action::Misuse;
    // Two translations nest: the argument fills the %1 of words, and that sentence fills the %1 of
    // the outer line, e.g. "unknown option '-x' (coordboard --help lists the options)".
    result.misuse = translateWith("Usage", QT_TRANSLATE_NOOP("Usage", "%1 (coordboard --help lists the options)"),
                              {translateWith("Usage", words, {std::string(argument)})});
    return result;
}

} // namespace

const std::string *CommandLine::toolkitValue(std::string_view name) const
{
    // Searches from the back so that, when an option was given twice, the last value wins. The
    // pointer is into toolkit and lasts only while that vector is unchanged.
    const auto found = std::find_if(toolkit.rbegin(), toolkit.rend(), [&](const auto &option) {
        return option.first == name;
    });
    return found == toolkit.rend() ? nullptr : &found->second;
}

CommandLine parseCommandLine(std::span<const std::string_view> arguments, std::span<const ToolkitOption> toolkit)
{
    CommandLine result;
    // The program's own actions in the order given, repeats included. A misuse returns before the
    // precedence loop, so a bad argument outranks a --help given beside it.
    std::vector<CommandLine::Action> asked;
    bool formatGiven = false;
    // i also advances inside the body when an option takes the next argument as its value, so that
    // value is never read again as an option.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--format" || argument.starts_with("--format=")) {
            std::string_view name;
            // Anything longer than the eight characters of "--format" must start with "--format=",
            // so substr(9) is the text after the '='. A later --format overrides an earlier one.
            if (argument.size() > 8) {
                name = argument.substr(9);
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken as the name whatever it looks like, even when it
                // starts with a dash.
                name = arguments[++i];
            } else {
                return misuse(QT_TRANSLATE_NOOP("Usage", "option '%1' needs a value: text, markdown or json"), argument);
            }
            const auto format = reportFormat(name);
            if (!format)
                return misuse(QT_TRANSLATE_NOOP("Usage", "unknown report format '%1': text, markdown or json"), name);
            result.format = *format;
            formatGiven = true;
            continue;
        }
        const auto own = std::find_if(std::begin(ownOptions), std::end(ownOptions),
                                      [&](const OwnOption &option) { return option.name == argument; });
        if (own != std::end(ownOptions)) {
            asked.push_back(own->action);
            continue;
        }
        // A bare word or a lone "-" is no option of either kind.
        if (argument.size() < 2 || argument[0] != '-')
            return misuse(QT_TRANSLATE_NOOP("Usage", "unexpected argument '%1'"), argument);

        // One or two dashes are stripped, so "-platform" and "--platform" both give "platform".
        // The word splits at its first '=', so "-style=a=b" has the value "a=b".
        std::string_view word = argument.substr(argument.starts_with("--") ? 2 : 1);
        std::string_view attached;
        bool hasAttached = false;
        if (const auto equals = word.find('='); equals != std::string_view::npos) {
            attached = word.substr(equals + 1);
            word = word.substr(0, equals);
            hasAttached = true;
        }
        const auto option = std::find_if(toolkit.begin(), toolkit.end(), [&](const ToolkitOption &candidate) {
            // Toolkit names keep one leading dash, which substr(1) drops for the comparison.
            return candidate.name.substr(1) == word;
        });
        if (option == toolkit.end())
            return misuse(QT_TRANSLATE_NOOP("Usage", "unknown option '%1'"), argument);

        using Form = ToolkitOption::Form;
        // Attached takes only "=VALUE", Value only the next argument, Either both, Flag neither. A
        // '=' value on a form that forbids it is reported as an unknown option.
        const bool attachedAllowed = option->form == Form::Attached || option->form == Form::Either;
        const bool separateAllowed = option->form == Form::Value || option->form == Form::Either;
        std::string value;
        if (hasAttached) {
            if (!attachedAllowed)
                return misuse(QT_TRANSLATE_NOOP("Usage", "unknown option '%1'"), argument);
            value = attached;
        } else if (separateAllowed) {
            // The next argument is consumed as the value even when it starts with a dash.
            if (i + 1 >= arguments.size())
                return misuse(QT_TRANSLATE_NOOP("Usage", "option '%1' needs a value"), argument);
            value = arguments[++i];
        } else if (option->form == Form::Attached) {
            return misuse(QT_TRANSLATE_NOOP("Usage", "option '%1' needs a value after '='"), argument);
        }
        result.toolkit.emplace_back(std::string(word), std::move(value));
    }
    // Show stays the action when nothing in the table was asked for.
    for (const CommandLine::Action action : precedence) {
        if (std::find(asked.begin(), asked.end(), action) != asked.end()) {
            result.action = action;
            break;
        }
    }
    // --format is refused only when the action is still Show. Beside --help or --version it
    // passes, because those have already been chosen.
    if (formatGiven && result.action == CommandLine::Action::Show)
        return misuse(QT_TRANSLATE_NOOP("Usage", "option '%1' is for --print: the window's menu copies the report "
                                                 "as text or Markdown"),
                      "--format");
    return result;
}

CommandLine parseCommandLine(int argc, char *argv[], std::span<const ToolkitOption> toolkit)
{
    // argv[0] is skipped. The views refer to argv's own strings; a value is copied only when it is
    // stored.
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return parseCommandLine(arguments, toolkit);
}

std::string usageText(std::span<const ToolkitOption> toolkit)
{
    std::string text = "Usage: coordboard [--print [--format FORM] | --help | --version]";
    text.append(toolkit.empty() ? "\n" : " [toolkit options]\n");
    text.append(translate("Usage", "Shows a window of picture boxes, buttons and labels placed in twips and reports\n"
                                   "where they landed. Ctrl+C or the window's context menu copies the report.\n"));
    text.append("\n").append(translate("Usage", "Options:")).append("\n");
    for (const OwnOption &option : ownOptions) {
        std::string line(2, ' ');
        // Two spaces, then the name padded to 14 columns, the indent the descriptions'
        // continuation lines carry. resize also cuts a name longer than 12 characters.
        line.append(option.name).resize(14, ' ');
        text.append(line).append(translate("Usage", option.description)).push_back('\n');
    }
    if (toolkit.empty())
        return text;
    text.append("\n").append(translate("Usage", "Toolkit options, passed on unchanged:")).append("\n");
    // Toolkit options are packed after a one-space indent, each item with its own leading space. A
    // line is written out before an item that would take it past 78 characters.
    std::string line(1, ' ');
    for (const ToolkitOption &option : toolkit) {
        std::string item(1, ' ');
        item.append(option.name);
        using Form = ToolkitOption::Form;
        // Value and Either show " NAME" after the option, Attached "=NAME", Flag nothing.
        if (option.form == Form::Value || option.form == Form::Either)
            item.append(" ").append(option.valueName);
        else if (option.form == Form::Attached)
            item.append("=").append(option.valueName);
        if (line.size() + item.size() > 78) {
            text.append(line).push_back('\n');
            line.assign(1, ' ');
        }
        line.append(item);
    }
    text.append(line).push_back('\n');
    return text;
}

int answer(const CommandLine &commandLine, std::span<const ToolkitOption> toolkit)
{
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        std::fputs(usageText(toolkit).c_str(), stdout);
        break;
    case CommandLine::Action::Version:
        // The version is printed with an explicit length, so no terminator after the view is
        // needed.
        std::printf("coordboard %.*s\n", int(programVersion().size()), programVersion().data());
        break;
    case CommandLine::Action::Misuse:
        // Misuse returns 2 at once, before stdout is flushed or checked.
        std::fprintf(stderr, "coordboard: %s\n", commandLine.misuse.c_str());
        std::fflush(stderr);
        return 2;
    case CommandLine::Action::Show:
    case CommandLine::Action::Print:
        break;
    }
    // Show and Print printed nothing here. A write error on stdout, seen at this flush, turns the
    // status into 1.
    std::fflush(stdout);
    return std::ferror(stdout) ? 1 : 0;
}

} // namespace rt
