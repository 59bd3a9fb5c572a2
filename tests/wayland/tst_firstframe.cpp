// What the window holds the first time it is drawn, on the platforms where it
// is made before the load event: Wayland (for Qt's decoration) and X11 under
// a manager that frames windows without announcing the frame (measured on the
// mapped window). Run under weston by tests/session/with-session.

#include "reports/Form1.h"
#include "runtime/qt/DisplayCheck.h"
#include "runtime/qt/QtOptions.h"
#include "runtime/qt/QtRuntime.h"
#include "tests/expected/Reports.h"
#include "tests/RuntimeTestMain.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

// Records the report labels when the window is first painted: the first
// picture of it that can reach the screen.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<QStringList()> read) : m_read(std::move(read)) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !labels)
            labels = m_read();
        return false;
    }

    std::optional<QStringList> labels;

private:
    std::function<QStringList()> m_read;
};

} // namespace

class FirstFrameTest : public QObject {
    Q_OBJECT

private slots:
    void firstPaintHoldsTheFinishedLoad();
};

void FirstFrameTest::firstPaintHoldsTheFinishedLoad()
{
    rt::qt::QtRuntime runtime;
    QStringList errors;
    runtime.showError = [&](const QString &message) { errors << message; };
    Форма1 form(runtime);
    QWidget *window = runtime.widget(*window::find("Форма1"));
    const auto read = [&] {
        QStringList texts;
        for (std::string_view label : expected::reportLabels)
            texts << qobject_cast<QLabel *>(runtime.widget(*window::find(label)))->text();
        return texts;
    };
    // Shown before the load, for its frame: this platform is one that needs
    // it. Not painted yet: the watcher still sees the first paint.
    QVERIFY2(window->isVisible(), qPrintable(QGuiApplication::platformName()));
    const QStringList atShow = read();
    FirstPaint watcher(read);
    window->installEventFilter(&watcher);

    QVERIFY(runtime.start());
    const QStringList loaded = read();
    QVERIFY2(atShow != loaded, qPrintable(QGuiApplication::platformName()));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(watcher.labels.has_value());
    QCOMPARE(*watcher.labels, loaded);
    // Nothing the layout wrote in them is left: the load wrote every one.
    for (std::size_t i = 0; i < expected::reportLabels.size(); ++i) {
        const std::string_view caption = window::layout[window::find(expected::reportLabels[i])->index].caption;
        QVERIFY2(loaded[qsizetype(i)] != QString::fromUtf8(caption.data(), qsizetype(caption.size())),
                 qPrintable(loaded[qsizetype(i)]));
    }
    // Every text fits its label whole: the font's size is in Qt's pixels,
    // which an output scale makes larger in device pixels, as it does the labels.
    for (std::string_view name : expected::reportLabels) {
        const auto *label = qobject_cast<QLabel *>(runtime.widget(*window::find(name)));
        const QRect needed = label->fontMetrics().boundingRect(
            label->rect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, label->text());
        QVERIFY2(label->rect().contains(needed), qPrintable(label->text()));
    }
    QVERIFY(errors.isEmpty());
}

int main(int argc, char *argv[])
{
    // Without qt6-wayland (or a display) there is nothing to test here.
    if (const auto problem = rt::qt::DisplayCheck(rt::parseCommandLine(argc, argv, rt::qt::qtOptions)).problem()) {
        std::fprintf(stderr, "SKIP: %s\n", problem->constData());
        return 77;
    }
    return runRuntimeTest<FirstFrameTest>(argc, argv);
}

#include "tst_firstframe.moc"
