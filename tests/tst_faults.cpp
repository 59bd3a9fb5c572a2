#include "FaultyRuntime.h"
#include "reports/Form1.h"
#include "tests/expected/Reports.h"
#include "runtime/qt/QtApplication.h"
#include "runtime/qt/QtRuntime.h"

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

int operationsOfLoad()
{
    Program program(0);
    program.real.start();
    return int(program.faulty.operations.size());
}

// The operations a button's handler asks for, counted by clicking it once with
// nothing failing: an operation added to a handler is tested without a
// change here.
std::vector<std::string> operationsOfClick(const char *button)
{
    Program program(0);
    program.real.start();
    const std::size_t load = program.faulty.operations.size();
    program.click(button);
    return {program.faulty.operations.begin() + std::ptrdiff_t(load), program.faulty.operations.end()};
}

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    void failureDuringLoadEndsBeforeShowing_data();
    void failureDuringLoadEndsBeforeShowing();
    void failureInAClickIsReportedAndEnds_data();
    void failureInAClickIsReportedAndEnds();
};

void FaultsTest::failureDuringLoadEndsBeforeShowing_data()
{
    QTest::addColumn<int>("failAt");
    const int count = operationsOfLoad();
    QVERIFY(count > 40);
    Program names(0);
    names.real.start();
    for (int i = 1; i <= count; ++i)
        QTest::addRow("%d %s", i, names.faulty.operations[i - 1].c_str()) << i;
}

// Whatever fails, the error is reported once, the status is 1, the window is
// never shown, and every label after the failing step keeps its placeholder.
void FaultsTest::failureDuringLoadEndsBeforeShowing()
{
    QFETCH(int, failAt);

    Program complete(0);
    QVERIFY(complete.real.start());
    const auto reports = complete.captions();

    Program program(failAt);
    const auto placeholders = program.captions();
    QVERIFY(!program.real.start());
    QCOMPARE(program.real.exitStatus(), std::optional<int>(1));
    QCOMPARE(program.errors.size(), 1);
    QVERIFY2(program.errors.front().startsWith("Injected failure of "), qPrintable(program.errors.front()));
    QVERIFY(!program.widget("Форма1")->isVisible());

    int written = 0;
    for (const auto &[label, text] : program.captions()) {
        QVERIFY2(text == reports.at(label) || text == placeholders.at(label),
                 qPrintable(label + ": " + text));
        written += text == reports.at(label) && text != placeholders.at(label);
    }
    const int writesBefore = int(std::count_if(program.faulty.operations.begin(), program.faulty.operations.end() - 1,
                                               [](const std::string &op) { return op.ends_with(".Caption="); }));
    QCOMPARE(written, writesBefore);
}

void FaultsTest::failureInAClickIsReportedAndEnds_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("failAt"); // counted from the first operation after the load
    for (const Форма1::Binding &binding : Форма1::bindings) {
        if (binding.event != rt::Event::Click)
            continue;
        const QByteArray button = QByteArray(binding.source.data(), qsizetype(binding.source.size()));
        const std::vector<std::string> operations = operationsOfClick(button.constData());
        QVERIFY2(!operations.empty(), button);
        for (std::size_t i = 1; i <= operations.size(); ++i)
            QTest::addRow("%s %zu %s", button.constData(), i, operations[i - 1].c_str())
                << QString::fromUtf8(button) << int(i);
    }
}

void FaultsTest::failureInAClickIsReportedAndEnds()
{
    QFETCH(QString, button);
    QFETCH(int, failAt);

    const int load = operationsOfLoad();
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
    rt::qt::QtApplication::configureEnvironment();
    QApplication application(argc, argv);
    FaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
