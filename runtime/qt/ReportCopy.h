#pragma once

#include "runtime/ReportText.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace rt::qt {

// Ctrl+C anywhere in the window, and "Copy report" in the context menu on
// the window's surface, put the report on the clipboard as plain text;
// "Copy as Markdown" (Ctrl+Shift+C) puts it there as Markdown, for an issue
// tracker. Nothing else of the window changes: no handler of the program's
// runs.
class ReportCopy : public QObject {
public:
    // text gives the report as it stands in a form, or nothing when it
    // cannot be made.
    ReportCopy(QWidget *window, std::function<std::optional<QString>(ReportFormat)> text);
};

} // namespace rt::qt
