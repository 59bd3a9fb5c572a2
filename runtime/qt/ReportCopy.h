#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace rt::qt {

// Ctrl+C anywhere in the window, and the entry "Копировать отчёт" of the
// context menu on the window's surface, put the report on the clipboard as
// plain text. Nothing else of the window changes: no handler of the program's
// runs.
class ReportCopy : public QObject {
public:
    // text gives the report as it stands, or nothing when it cannot be made.
    ReportCopy(QWidget *window, std::function<std::optional<QString>()> text);
};

} // namespace rt::qt
