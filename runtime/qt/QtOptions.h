#pragma once

#include "runtime/CommandLine.h"

#include <array>

namespace rt::qt {

// The options QApplication takes from the command line on Linux (its own,
// QGuiApplication's and the xcb plugin's); the program passes them on as given.
inline constexpr std::array qtOptions = {
    ToolkitOption{"-platform", ToolkitOption::Form::Value, "NAME[:OPTIONS]"},
    ToolkitOption{"-platformpluginpath", ToolkitOption::Form::Value, "PATH"},
    ToolkitOption{"-platformtheme", ToolkitOption::Form::Value, "NAME"},
    ToolkitOption{"-plugin", ToolkitOption::Form::Value, "NAME"},
    ToolkitOption{"-display", ToolkitOption::Form::Value, "DISPLAY"},
    ToolkitOption{"-name", ToolkitOption::Form::Value, "NAME"},
    ToolkitOption{"-qwindowgeometry", ToolkitOption::Form::Value, "GEOMETRY"},
    ToolkitOption{"-geometry", ToolkitOption::Form::Value, "GEOMETRY"},
    ToolkitOption{"-qwindowtitle", ToolkitOption::Form::Value, "TITLE"},
    ToolkitOption{"-title", ToolkitOption::Form::Value, "TITLE"},
    ToolkitOption{"-qwindowicon", ToolkitOption::Form::Value, "FILE"},
    ToolkitOption{"-icon", ToolkitOption::Form::Value, "FILE"},
    ToolkitOption{"-session", ToolkitOption::Form::Value, "ID"},
    ToolkitOption{"-style", ToolkitOption::Form::Either, "STYLE"},
    ToolkitOption{"-stylesheet", ToolkitOption::Form::Either, "FILE"},
    ToolkitOption{"-qmljsdebugger", ToolkitOption::Form::Attached, "PORT"},
    ToolkitOption{"-reverse", ToolkitOption::Form::Flag},
    ToolkitOption{"-widgetcount", ToolkitOption::Form::Flag},
    ToolkitOption{"-nograb", ToolkitOption::Form::Flag},
    ToolkitOption{"-dograb", ToolkitOption::Form::Flag},
    ToolkitOption{"-sync", ToolkitOption::Form::Flag},
};

} // namespace rt::qt
