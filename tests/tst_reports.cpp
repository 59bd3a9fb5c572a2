#include "FakeRuntime.h"
#include "reports/Form1.h"
#include "tests/expected/Reports.h"

#include <QTest>

#include <limits>
#include <optional>

namespace {

QStringList qList(const std::vector<std::string> &items)
{
    QStringList list;
    for (const auto &item : items)
        list << QString::fromStdString(item);
    return list;
}

QString caption(const FakeRuntime &runtime, const char *label)
{
    const auto found = runtime.captions.find(label);
    return found == runtime.captions.end() ? QString("<unwritten>") : QString::fromStdString(found->second);
}

const QStringList loadOrder = [] {
    QStringList order;
    for (std::string_view name : expected::reportLabels)
        order << QString::fromUtf8(name.data(), qsizetype(name.size()));
    return order;
}();

// What a position label says when the runtime reads the layout's twips back
// unchanged, as this one does.
QString positionText(std::string_view label)
{
    for (const expected::PositionReport &report : expected::positionReports) {
        if (report.label == label) {
            const window::Rect rect = window::find(report.box)->spec().rect;
            return report.edge == expected::Edge::Top ? QString("Top= %1").arg(rect.top)
                                                      : QString("Left= %1").arg(rect.left);
        }
    }
    return {};
}

} // namespace

class ReportsTest : public QObject {
    Q_OBJECT

private slots:
    void loadFillsEveryReportLabel_data();
    void loadFillsEveryReportLabel();
    void loadWritesInOrderAndRestoresTheWindow();
    void eachLabelIsWrittenAsSoonAsItsValueIsRead();
    void buttonsRepeatTheirReportsAndTouchNothingElse_data();
    void buttonsRepeatTheirReportsAndTouchNothingElse();
    void exitEndsWithoutWritingAnything();
    void zeroFactorIsAnArithmeticError_data();
    void zeroFactorIsAnArithmeticError();
    void quotientErrorInTheLoadAbandonsIt_data();
    void quotientErrorInTheLoadAbandonsIt();
    void anyFailingOperationAbandonsTheLoad();
    void failureInsideAProbeLeavesTheClampedSize();
};

void ReportsTest::loadFillsEveryReportLabel_data()
{
    QTest::addColumn<float>("perPixel");
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<QStringList>("expected"); // m30 m31 m10 m11 m40

    QTest::newRow("96 dpi, 800x600") << 15.0f << 800 << 600
        << QStringList{"twipsperpixelx= 15", "twipsperpixely= 15", "Высота заголовка: 390", "ширина рамки?: 45",
                       "высота 600 x ширина800"};
    QTest::newRow("120 dpi") << 12.0f << 1920 << 1080
        << QStringList{"twipsperpixelx= 12", "twipsperpixely= 12", "Высота заголовка: 312", "ширина рамки?: 36",
                       "высота 1080 x ширина1920"};
    QTest::newRow("108 dpi, fractional factor") << float(1440.0 / 108) << 1280 << 1024
        << QStringList{"twipsperpixelx= 13.333333", "twipsperpixely= 13.333333", "Высота заголовка: 346.66666",
                       "ширина рамки?: 40", "высота 1024 x ширина1280"};
    QTest::newRow("portrait screen: height first") << 15.0f << 1080 << 1920
        << QStringList{"twipsperpixelx= 15", "twipsperpixely= 15", "Высота заголовка: 390", "ширина рамки?: 45",
                       "высота 1920 x ширина1080"};
}

void ReportsTest::loadFillsEveryReportLabel()
{
    QFETCH(float, perPixel);
    QFETCH(int, screenWidth);
    QFETCH(int, screenHeight);
    QFETCH(QStringList, expected);

    FakeRuntime runtime;
    runtime.screen = {perPixel, perPixel, screenWidth, screenHeight};
    Форма1 form(runtime);
    runtime.load();

    QCOMPARE(caption(runtime, "m30"), expected[0]);
    QCOMPARE(caption(runtime, "m31"), expected[1]);
    QCOMPARE(caption(runtime, "m10"), expected[2]);
    QCOMPARE(caption(runtime, "m11"), expected[3]);
    QCOMPARE(caption(runtime, "m40"), expected[4]);
    for (const expected::PositionReport &report : expected::positionReports)
        QCOMPARE(caption(runtime, report.label.data()), positionText(report.label));
}

void ReportsTest::loadWritesInOrderAndRestoresTheWindow()
{
    FakeRuntime runtime;
    Форма1 form(runtime);
    runtime.load();

    QCOMPARE(qList(runtime.writes()), loadOrder);
    QVERIFY(!runtime.ended);
    QCOMPARE(runtime.formWidthPixels, 1028);
    QCOMPARE(runtime.formHeightPixels, 695);
    // Exactly 1 twip is asked for, and the saved size goes back.
    const QStringList journal = qList(runtime.journal);
    QCOMPARE(journal.filter("Form.").join(' '),
             QString("Form.Height Form.Height=1 Form.Height Form.Height=10425 "
                     "Form.Width Form.Width=1 Form.Width Form.Width=15420"));
}

void ReportsTest::eachLabelIsWrittenAsSoonAsItsValueIsRead()
{
    FakeRuntime runtime;
    Форма1 form(runtime);
    runtime.click("Комманда2");
    QCOMPARE(qList(runtime.journal),
             QStringList({"pic3.Top", "Text", "m5.Caption=" + positionText("m5"), "pic3.Left", "Text",
                          "m6.Caption=" + positionText("m6"), "pic4.Top", "Text", "m7.Caption=" + positionText("m7"),
                          "pic4.Left", "Text", "m8.Caption=" + positionText("m8")}));
}

void ReportsTest::buttonsRepeatTheirReportsAndTouchNothingElse_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("Комманда1") << "Комманда1" << QStringList{"m1", "m2", "m3", "m4"};
    QTest::newRow("Комманда2") << "Комманда2" << QStringList{"m5", "m6", "m7", "m8"};
    QTest::newRow("Комманда4") << "Комманда4" << QStringList{"m40"};
}

void ReportsTest::buttonsRepeatTheirReportsAndTouchNothingElse()
{
    QFETCH(QString, button);
    QFETCH(QStringList, labels);

    FakeRuntime runtime;
    Форма1 form(runtime);
    runtime.click(button.toStdString());
    const auto first = runtime.captions;
    QCOMPARE(qList(runtime.writes()), labels);

    runtime.journal.clear();
    runtime.click(button.toStdString());
    QCOMPARE(qList(runtime.writes()), labels);
    QCOMPARE(runtime.captions, first);
}

void ReportsTest::exitEndsWithoutWritingAnything()
{
    FakeRuntime runtime;
    Форма1 form(runtime);
    QVERIFY_THROWS_EXCEPTION(rt::EndRequest, runtime.click("Комманда3"));
    QVERIFY(runtime.ended);
    QCOMPARE(qList(runtime.journal), QStringList{"End"});
}

void ReportsTest::zeroFactorIsAnArithmeticError_data()
{
    QTest::addColumn<float>("perPixelX");
    QTest::addColumn<float>("perPixelY");
    QTest::newRow("x") << 0.0f << 15.0f;
    QTest::newRow("y") << 15.0f << 0.0f;
}

void ReportsTest::zeroFactorIsAnArithmeticError()
{
    QFETCH(float, perPixelX);
    QFETCH(float, perPixelY);

    FakeRuntime runtime;
    runtime.captions["m40"] = "before";
    runtime.screen.perPixelX = perPixelX;
    runtime.screen.perPixelY = perPixelY;
    Форма1 form(runtime);
    QVERIFY_THROWS_EXCEPTION(rt::ArithmeticError, runtime.click("Комманда4"));
    QCOMPARE(caption(runtime, "m40"), QString("before"));
    QVERIFY(runtime.writes().empty());

    // In the load a factor of 0 already fails the probes before Комманда4:
    // a size through it has no pixel count. The load is abandoned there.
    FakeRuntime loading;
    loading.screen.perPixelX = perPixelX;
    loading.screen.perPixelY = perPixelY;
    Форма1 loadingForm(loading);
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, loading.load());
    QCOMPARE(caption(loading, "m40"), QString("<unwritten>"));
    const QStringList written = qList(loading.writes());
    QCOMPARE(written, loadOrder.mid(0, written.size()));
    QVERIFY(written.size() < loadOrder.size() - 1);
}

// Комманда4's quotient failing within the load (a screen too large for a
// 32-bit count of pixels) goes back through the load, abandoning it after
// every other label is written.
void ReportsTest::quotientErrorInTheLoadAbandonsIt_data()
{
    QTest::addColumn<int>("widthPixels");
    QTest::addColumn<int>("heightPixels");
    QTest::newRow("width") << std::numeric_limits<int>::max() << 600;
    QTest::newRow("height") << 800 << std::numeric_limits<int>::max();
}

void ReportsTest::quotientErrorInTheLoadAbandonsIt()
{
    QFETCH(int, widthPixels);
    QFETCH(int, heightPixels);
    FakeRuntime loading;
    loading.screen.widthPixels = widthPixels;
    loading.screen.heightPixels = heightPixels;
    Форма1 form(loading);
    QVERIFY_THROWS_EXCEPTION(rt::ArithmeticError, loading.load());
    QCOMPARE(caption(loading, "m40"), QString("<unwritten>"));
    QCOMPARE(qList(loading.writes()), loadOrder.mid(0, loadOrder.size() - 1));
}

// Each operation of the load in turn fails once: the error escapes the load
// (no handler catches), labels written before keep their text, and nothing
// at all is written after the failing step.
void ReportsTest::anyFailingOperationAbandonsTheLoad()
{
    FakeRuntime complete;
    Форма1 completeForm(complete);
    complete.load();
    const int operations = int(complete.journal.size());
    QVERIFY(operations > 40);

    for (int failing = 1; failing <= operations; ++failing) {
        FakeRuntime runtime;
        runtime.failAt = failing;
        Форма1 form(runtime);
        bool failed = false;
        try {
            runtime.load();
        } catch (const rt::RuntimeError &) {
            failed = true;
        }
        const QByteArray context = "failing operation " + QByteArray::number(failing) + ": "
                                   + QByteArray::fromStdString(complete.journal[failing - 1]);
        QVERIFY2(failed, context);
        QVERIFY2(int(runtime.journal.size()) == failing, context);
        for (int i = 0; i < failing; ++i)
            QVERIFY2(runtime.journal[i] == complete.journal[i], context);
        for (const auto &[label, text] : runtime.captions)
            QVERIFY2(complete.captions.at(label) == text, context);
    }
}

void ReportsTest::failureInsideAProbeLeavesTheClampedSize()
{
    FakeRuntime complete;
    Форма1 completeForm(complete);
    complete.load();
    const auto afterWriteOfOne = std::find(complete.journal.begin(), complete.journal.end(), "Form.Height=1");
    QVERIFY(afterWriteOfOne != complete.journal.end());

    FakeRuntime runtime;
    runtime.failAt = int(afterWriteOfOne - complete.journal.begin()) + 2; // the read after the write
    Форма1 form(runtime);
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, runtime.load());
    QCOMPARE(runtime.formHeightPixels, runtime.minimumHeightPixels);
    QCOMPARE(runtime.formWidthPixels, 1028);
}

QTEST_APPLESS_MAIN(ReportsTest)
#include "tst_reports.moc"
