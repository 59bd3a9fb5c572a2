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

// A number as the runtimes write it.
QString shown(float value)
{
    return QString::fromStdString(rt::numberText(value));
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
    void loadWritesInOrderAndRestoresTheWindow_data();
    void loadWritesInOrderAndRestoresTheWindow();
    void copiedReportListsLabelsInTheLoadOrder();
    void eachLabelIsWrittenAsSoonAsItsValueIsRead();
    void buttonsRepeatTheirReportsAndTouchNothingElse_data();
    void buttonsRepeatTheirReportsAndTouchNothingElse();
    void exitEndsWithoutWritingAnything();
    void zeroFactorIsAnArithmeticError_data();
    void zeroFactorIsAnArithmeticError();
    void impossibleScreenAbandonsTheLoad_data();
    void impossibleScreenAbandonsTheLoad();
    void anyFailingOperationAbandonsTheLoad();
    void failureInsideAProbeLeavesTheClampedSize();
};

// Each row is a screen the fake reports; what the labels must then say comes
// from that screen and the fake's window, through the runtime's own number
// texts (tested on their own). Rows with a different factor across and down
// catch a handler that reads one axis's factor in place of the other's.
void ReportsTest::loadFillsEveryReportLabel_data()
{
    QTest::addColumn<float>("perPixelX");
    QTest::addColumn<float>("perPixelY");
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("screenHeight");

    QTest::newRow("96 dpi, 800x600") << 15.0f << 15.0f << 800 << 600;
    QTest::newRow("120 dpi") << 12.0f << 12.0f << 1920 << 1080;
    QTest::newRow("108 dpi, fractional factor") << float(1440.0 / 108) << float(1440.0 / 108) << 1280 << 1024;
    QTest::newRow("portrait screen: height first") << 15.0f << 15.0f << 1080 << 1920;
    QTest::newRow("96 dpi across, 120 dpi down") << 15.0f << 12.0f << 1920 << 1080;
    QTest::newRow("120 dpi across, 96 dpi down") << 12.0f << 15.0f << 1920 << 1080;
}

void ReportsTest::loadFillsEveryReportLabel()
{
    QFETCH(float, perPixelX);
    QFETCH(float, perPixelY);
    QFETCH(int, screenWidth);
    QFETCH(int, screenHeight);

    FakeRuntime runtime;
    runtime.screen = {perPixelX, perPixelY, screenWidth, screenHeight};
    // The smallest window the fake keeps, in twips through each axis's factor.
    const float smallestHeight = float(runtime.minimumHeightPixels) * perPixelY;
    const float smallestWidth = float(runtime.minimumWidthPixels) * perPixelX;
    Форма1 form(runtime);
    runtime.load();

    QCOMPARE(caption(runtime, "m30"), "twipsperpixelx= " + shown(perPixelX));
    QCOMPARE(caption(runtime, "m31"), "twipsperpixely= " + shown(perPixelY));
    QCOMPARE(caption(runtime, "m10"), "Высота заголовка: " + shown(smallestHeight));
    QCOMPARE(caption(runtime, "m11"), "ширина рамки?: " + shown(smallestWidth));
    QCOMPARE(caption(runtime, "m40"), QString("высота %1 x ширина%2").arg(screenHeight).arg(screenWidth));
    for (const expected::PositionReport &report : expected::positionReports)
        QCOMPARE(caption(runtime, report.label.data()), positionText(report.label));
}

void ReportsTest::loadWritesInOrderAndRestoresTheWindow_data()
{
    QTest::addColumn<float>("perPixelX");
    QTest::addColumn<float>("perPixelY");
    QTest::newRow("96 dpi") << 15.0f << 15.0f;
    QTest::newRow("96 dpi across, 120 dpi down") << 15.0f << 12.0f;
}

void ReportsTest::loadWritesInOrderAndRestoresTheWindow()
{
    QFETCH(float, perPixelX);
    QFETCH(float, perPixelY);

    FakeRuntime runtime;
    runtime.screen.perPixelX = perPixelX;
    runtime.screen.perPixelY = perPixelY;
    const int widthPixels = runtime.formWidthPixels;
    const int heightPixels = runtime.formHeightPixels;
    Форма1 form(runtime);
    runtime.load();

    QCOMPARE(qList(runtime.writes()), loadOrder);
    QVERIFY(!runtime.ended);
    QCOMPARE(runtime.formWidthPixels, widthPixels);
    QCOMPARE(runtime.formHeightPixels, heightPixels);
    // Exactly 1 twip is asked for, and the saved size, each through its own
    // axis's factor, goes back.
    const QStringList journal = qList(runtime.journal);
    QCOMPARE(journal.filter("Form.").join(' '),
             QString("Form.Height Form.Height=1 Form.Height Form.Height=%1 "
                     "Form.Width Form.Width=1 Form.Width Form.Width=%2")
                 .arg(shown(float(heightPixels) * perPixelY), shown(float(widthPixels) * perPixelX)));
}

// The copied and printed report lists the labels in the order the load
// writes them first.
void ReportsTest::copiedReportListsLabelsInTheLoadOrder()
{
    FakeRuntime runtime;
    Форма1 form(runtime);
    runtime.load();

    QStringList listed;
    for (const window::Control label : window::reportLabels)
        listed << QString::fromUtf8(label.spec().name.data(), qsizetype(label.spec().name.size()));
    QCOMPARE(listed, qList(runtime.writes()));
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
}

// A screen the load cannot finish on: the error goes back through the load
// (no handler catches) and abandons it at the first label whose value it
// cannot have, every label before written. A factor of 0 already fails the
// probe of its axis (a size through it has no pixel count); Комманда4's
// quotient fails for a screen too large for a 32-bit count of pixels (and,
// with unequal factors, would not through the other axis's factor).
void ReportsTest::impossibleScreenAbandonsTheLoad_data()
{
    QTest::addColumn<float>("perPixelX");
    QTest::addColumn<float>("perPixelY");
    QTest::addColumn<int>("widthPixels");
    QTest::addColumn<int>("heightPixels");
    QTest::addColumn<QString>("firstUnwritten");
    QTest::addColumn<bool>("arithmetic"); // an ArithmeticError, not just a RuntimeError

    const int huge = std::numeric_limits<int>::max();
    QTest::newRow("factor 0 across") << 0.0f << 15.0f << 800 << 600 << "m11" << false;
    QTest::newRow("factor 0 down") << 15.0f << 0.0f << 800 << 600 << "m10" << false;
    QTest::newRow("width beyond 32 bits") << 15.0f << 15.0f << huge << 600 << "m40" << true;
    QTest::newRow("height beyond 32 bits") << 15.0f << 15.0f << 800 << huge << "m40" << true;
    QTest::newRow("width beyond 32 bits, 120 dpi across") << 12.0f << 15.0f << huge << 600 << "m40" << true;
    QTest::newRow("height beyond 32 bits, 120 dpi down") << 15.0f << 12.0f << 800 << huge << "m40" << true;
}

void ReportsTest::impossibleScreenAbandonsTheLoad()
{
    QFETCH(float, perPixelX);
    QFETCH(float, perPixelY);
    QFETCH(int, widthPixels);
    QFETCH(int, heightPixels);
    QFETCH(QString, firstUnwritten);
    QFETCH(bool, arithmetic);

    FakeRuntime loading;
    loading.screen = {perPixelX, perPixelY, widthPixels, heightPixels};
    Форма1 form(loading);
    std::optional<bool> arithmeticError;
    try {
        loading.load();
    } catch (const rt::ArithmeticError &) {
        arithmeticError = true;
    } catch (const rt::RuntimeError &) {
        arithmeticError = false;
    }
    QCOMPARE(arithmeticError, std::optional<bool>(arithmetic));
    QVERIFY(loadOrder.contains(firstUnwritten));
    QCOMPARE(qList(loading.writes()), loadOrder.mid(0, loadOrder.indexOf(firstUnwritten)));
    QCOMPARE(caption(loading, firstUnwritten.toUtf8().constData()), QString("<unwritten>"));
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
    const int widthPixels = runtime.formWidthPixels;
    Форма1 form(runtime);
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, runtime.load());
    QCOMPARE(runtime.formHeightPixels, runtime.minimumHeightPixels);
    QCOMPARE(runtime.formWidthPixels, widthPixels);
}

QTEST_APPLESS_MAIN(ReportsTest)
#include "tst_reports.moc"
