#include "runtime/CommandLine.h"
#include "runtime/Words.h"
#include "runtime/qt/QtOptions.h"
#include "runtime/qt/ReportCopy.h"
#include "runtime/qt/Translation.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QWidget>

// The program's own words in the language of the locale the test runs
// under (CTest runs it under C.UTF-8 and ru_RU.UTF-8): COORDBOARD_WORDS
// names the language expected.
class WordsTest : public QObject {
    Q_OBJECT

private slots:
    void menuAndUsageSpeakTheLocale();
};

void WordsTest::menuAndUsageSpeakTheLocale()
{
    const bool russian = qgetenv("COORDBOARD_WORDS") == "ru";
    QWidget window;
    new rt::qt::ReportCopy(&window, [](rt::ReportFormat) { return std::optional<QString>(); });
    QStringList entries;
    for (const QAction *action : window.actions())
        entries << action->text();
    QCOMPARE(entries, russian ? QStringList({"Копировать отчёт", "Копировать как Markdown"})
                              : QStringList({"Copy report", "Copy as Markdown"}));

    const std::string usage = rt::usageText(rt::qt::qtOptions);
    QVERIFY2(usage.find(russian ? "\nПараметры:\n" : "\nOptions:\n") != std::string::npos, usage.c_str());
    // Words the translation lacks stay English rather than vanish.
    QCOMPARE(rt::translate("Usage", "no such words"), std::string("no such words"));
    QCOMPARE(rt::translateWith("Errors", "coordboard: error: %1", {"x"}),
             std::string(russian ? "coordboard: ошибка: x" : "coordboard: error: x"));
}

int main(int argc, char *argv[])
{
    rt::qt::Translation::load();
    QApplication application(argc, argv);
    rt::qt::Translation::install();
    WordsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_words.moc"
