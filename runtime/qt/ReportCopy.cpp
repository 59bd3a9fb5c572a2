#include "ReportCopy.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

namespace rt::qt {

ReportCopy::ReportCopy(QWidget *window, std::function<std::optional<QString>()> text) : QObject(window)
{
    auto *copy = new QAction(QStringLiteral("Копировать отчёт"), this);
    copy->setShortcut(QKeySequence::Copy);
    // Whichever control has the focus: none of them copies anything itself.
    copy->setShortcutContext(Qt::WindowShortcut);
    connect(copy, &QAction::triggered, this, [text = std::move(text)] {
        if (const std::optional<QString> report = text())
            QGuiApplication::clipboard()->setText(*report);
    });
    window->addAction(copy);
    // Labels, buttons and pictures have no menu of their own: a right click
    // on any of them reaches the window's.
    window->setContextMenuPolicy(Qt::ActionsContextMenu);
}

} // namespace rt::qt
