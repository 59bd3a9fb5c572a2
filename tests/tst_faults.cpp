#include "FaultyRuntime.h"
#include "reports/Form1.h"
#include "tests/expected/Reports.h"
#include "runtime/qt/QtRuntime.h"
#include "tests/RuntimeTestMain.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <map>
#include <optional>
#include <vector>

namespace {

// The real runtime with one operation of the program failing.
struct Program {
    rt::qt::QtRuntime real;
    FaultyRuntime faulty;
    Форма1 form{faulty};
    QStringList errors;

    explicit Program(int failAt) : faulty(real, failAt)
    {
        real.showError = [this](const QString &message) { errors << message; };
    }

    QWidget *widget(const char *name) const { return real.widget(*window::find(name)); }
    std::map<QString, QString> captions() const
    {
        std::map<QString, QString> result;
        for (std::string_view label : expected::reportLabels)
            result[QString::fromUtf8(label.data(), qsizetype(label.size()))] =
                qobject_cast<QLabel *>(real.widget(*window::find(label)))->text();
        return result;
    }
    void click(const char *button) { qobject_cast<QPushButton *>(widget(button))->click(); }
};

} // namespace

// Every row builds one runtime of its own: a failure ends the runtime for
// good (it runs nothing more, its handlers are bound once, and its load has
// already resized the window), and each row is about a start from nothing.
// What a run with nothing failing asks and shows is recorded once for all
// rows.
class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void failureDuringLoadEndsBeforeShowing_data();
    void failureDuringLoadEndsBeforeShowing();
    void failureInAClickIsReportedAndEnds_data();
    void failureInAClickIsReportedAndEnds();

private:
    std::vector<std::string> m_load;                         // the load's operations
    std::map<QString, QString> m_reports;                    // the labels after it
    std::map<std::string, std::vector<std::string>> m_click; // each button's operations
};

// The operations are counted, not listed here: an operation added to the load
// or to a handler is tested without a change in this file. A button that
// ends the program ends that run, so the buttons after it are counted on a
// fresh one.
void FaultsTest::initTestCase()
{
    std::optional<Program> run;
    auto startRun = [&] {
        run.emplace(0);
        return run->real.start();
    };
    QVERIFY(startRun());
    m_load = run->faulty.operations;
    m_reports = run->captions();
    QVERIFY(m_load.size() > 40);
    for (const Форма1::Binding &binding : Форма1::bindings) {
        if (binding.event != rt::Event::Click)
            continue;
        if (run->real.exitStatus())
            QVERIFY(startRun());
        const std::string button(binding.source);
        const std::size_t before = run->faulty.operations.size();
        run->click(button.c_str());
        m_click[button] = {run->faulty.operations.begin() + std::ptrdiff_t(before), run->faulty.operations.end()};
        QVERIFY2(!m_click[button].empty(), button.c_str());
    }
}

void FaultsTest::failureDuringLoadEndsBeforeShowing_data()
{
    QTest::addColumn<int>("failAt");
    for (std::size_t i = 1; i <= m_load.size(); ++i)
        QTest::addRow("%zu %s", i, m_load[i - 1].c_str()) << int(i);
}

// Whatever fails, the error is reported once, the status is 1, the window is
// never shown, and every label after the failing step keeps its placeholder.
void FaultsTest::failureDuringLoadEndsBeforeShowing()
{
    QFETCH(int, failAt);

    Program program(failAt);
    const auto placeholders = program.captions();
    QVERIFY(!program.real.start());
    QCOMPARE(program.real.exitStatus(), std::optional<int>(1));
    QCOMPARE(program.errors.size(), 1);
    QVERIFY2(program.errors.front().startsWith("Injected failure of "), qPrintable(program.errors.front()));
    QVERIFY(!program.widget("Форма1")->isVisible());

    int written = 0;
    for (const auto &[label, text] : program.captions()) {
        QVERIFY2(text == m_reports.at(label) || text == placeholders.at(label), qPrintable(label + ": " + text));
        written += text == m_reports.at(label) && text != placeholders.at(label);
    }
    const int writesBefore = int(std::count_if(program.faulty.operations.begin(), program.faulty.operations.end() - 1,
                                               [](const std::string &op) { return op.ends_with(".Caption="); }));
    QCOMPARE(written, writesBefore);
}

void FaultsTest::failureInAClickIsReportedAndEnds_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("failAt"); // counted from the first operation after the load
    for (const auto &[button, operations] : m_click)
        for (std::size_t i = 1; i <= operations.size(); ++i)
            QTest::addRow("%s %zu %s", button.c_str(), i, operations[i - 1].c_str())
                << QString::fromStdString(button) << int(i);
}

void FaultsTest::failureInAClickIsReportedAndEnds()
{
    QFETCH(QString, button);
    QFETCH(int, failAt);

    const int load = int(m_load.size());
    Program program(load + failAt);
    QVERIFY(program.real.start());
    program.click(button.toUtf8().constData());
    QCOMPARE(program.real.exitStatus(), std::optional<int>(1));
    QCOMPARE(program.errors.size(), 1);
    QVERIFY(!program.widget("Форма1")->isVisible());
    QCOMPARE(int(program.faulty.operations.size()), load + failAt);
}

int main(int argc, char *argv[])
{
    return runRuntimeTest<FaultsTest>(argc, argv);
}

#include "tst_faults.moc"
