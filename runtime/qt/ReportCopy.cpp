#include "ReportCopy.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

namespace rt::qt {

ReportCopy::ReportCopy(QWidget *window, std::function<std::optional<QString>(ReportFormat)> text) : QObject(window)
{
    const auto add = [&](const char *words, const QKeySequence &keys, ReportFormat format) {
        auto *copy = new QAction(QCoreApplication::translate("ReportCopy", words), this);
        copy->setShortcut(keys);
        // Whichever control has the focus: none of them copies anything itself.
        copy->setShortcutContext(Qt::WindowShortcut);
        connect(copy, &QAction::triggered, this, [text, format] {
            if (const std::optional<QString> report = text(format))
                QGuiApplication::clipboard()->setText(*report);
        });
        window->addAction(copy);
    };
    add(QT_TRANSLATE_NOOP("ReportCopy", "Copy report"), QKeySequence::Copy, ReportFormat::Text);
    add(QT_TRANSLATE_NOOP("ReportCopy", "Copy as Markdown"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
        ReportFormat::Markdown);
    // Labels, buttons and pictures have no menu of their own: a right click
    // on any of them reaches the window's.
    window->setContextMenuPolicy(Qt::ActionsContextMenu);
}

} // namespace rt::qt
