// The program in process, driven line by line from stdin by a test that changes
// the X session around it (monitors, screens, settings) and reads the truth
// with tools of its own. Commands:
//   state         one JSON line: every label and button text, how each label
//                 lays out its text, the window's X id, Qt's DPI right now
//   click NAME    clicks a button as a user does, then answers like state
//   redraw        paints the whole window anew, then answers like state
//   quit          ends
// The first line written is the state right after the window was shown.

#include "reports/Form1.h"
#include "runtime/Errors.h"
#include "runtime/qt/QtApplication.h"
#include "runtime/qt/QtRuntime.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScreen>
#include <QSocketNotifier>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

QJsonObject state(rt::qt::QtRuntime &runtime, const QStringList &errors)
{
    QJsonObject texts, layout;
    for (const window::ControlSpec &spec : window::layout) {
        QWidget *widget = runtime.widget(*window::find(spec.name));
        const QString name = QString::fromUtf8(spec.name.data(), qsizetype(spec.name.size()));
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            texts[name] = label->text();
            // What the label really draws: its font as resolved for the
            // screen, and the space its text takes in it.
            const QFontMetrics metrics = label->fontMetrics();
            layout[name] = QJsonObject{{"width", metrics.horizontalAdvance(label->text())},
                                       {"height", metrics.height()},
                                       {"hint", label->sizeHint().width()}};
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            texts[name] = button->text();
            layout[name] = QJsonObject{{"hint", button->sizeHint().width()}};
        }
    }
    QWidget *form = runtime.widget(*window::find("Форма1"));
    const QScreen *screen = QGuiApplication::primaryScreen();
    return QJsonObject{{"texts", texts},
                       {"layout", layout},
                       {"window", qint64(form->winId())},
                       {"qtDpi", screen ? screen->logicalDotsPerInchY() : 0.0},
                       {"formDpi", form->logicalDpiY()},
                       {"formFont", form->font().toString()},
                       {"errors", errors.join("; ")}};
}

// Everything Qt has sent is done on the server (painted, mapped) before the
// test reads the screen: one round trip on Qt's own connection.
void syncWithServer()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t *connection = x11 ? x11->connection() : nullptr)
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void write(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    rt::qt::QtApplication application(argc, argv);
    std::optional<rt::qt::QtRuntime> runtime;
    QStringList errors;
    try {
        runtime.emplace();
    } catch (const rt::RuntimeError &error) {
        write({{"errors", QString::fromUtf8(error.what())}});
        return 1;
    }
    runtime->showError = [&errors](const QString &message) { errors << message; };
    Форма1 form(*runtime);
    if (!runtime->start())
        return 1;
    QWidget *window = runtime->widget(*window::find("Форма1"));
    if (!QTest::qWaitForWindowExposed(window, 10000)) {
        write({{"errors", "the window was not exposed within 10 s"}});
        return 1;
    }
    syncWithServer();
    write(state(*runtime, errors));

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0)
            return QCoreApplication::exit(0);
        pending.append(buffer, size_t(count));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const QString command = QString::fromUtf8(pending.data(), qsizetype(end)).trimmed();
            if (command == "quit")
                return QCoreApplication::exit(0);
            if (command.startsWith("click ")) {
                const auto button = window::find(command.mid(6).toStdString());
                if (!button || button->spec().kind != window::Kind::Button) {
                    write({{"errors", "no button " + command.mid(6)}});
                    continue;
                }
                static_cast<QAbstractButton *>(runtime->widget(*button))->click();
            } else if (command == "redraw") {
                // As any exposure or hover may make it: every pixel drawn anew.
                runtime->widget(*window::find("Форма1"))->repaint();
            } else if (command != "state") {
                write({{"errors", "unknown command " + command}});
                continue;
            }
            // Whatever the click or a settings change set off is done.
            QCoreApplication::processEvents();
            syncWithServer();
            write(state(*runtime, errors));
        }
    });
    return QApplication::exec();
}
