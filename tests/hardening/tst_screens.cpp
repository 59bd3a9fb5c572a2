// The program in process on a real X server of a given screen size and DPI
// (run through with-session --screen WxH --dpi N): it starts, the X server
// holds a client area of the layout's twips size at that DPI, and every report
// label holds a real measurement, not its placeholder caption or a number in
// some other notation.

#include "reports/Form1.h"
#include "runtime/qt/QtApplication.h"
#include "runtime/qt/QtRuntime.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include "tests/x11/X11.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace {

// The text a user must read for twips per pixel at each DPI the test runs at:
// whole factors as plain digits, the rest as the shortest text that reads back
// as the same float, always with a point.
const std::map<int, QString> factorTexts = {
    {72, "20"}, {96, "15"}, {108, "13.333333"}, {120, "12"}, {144, "10"}, {192, "7.5"},
};

struct Position {
    const char *label;
    const char *prefix;
    int twips;
};
// Each picture box's corner in the layout, as Комманда1 and Комманда2 report it.
const Position positions[] = {
    {"m1", "Top= ", 120},  {"m2", "Left= ", 120},  {"m3", "Top= ", 3120}, {"m4", "Left= ", 3840},
    {"m5", "Top= ", 120},  {"m6", "Left= ", 8640}, {"m7", "Top= ", 3240}, {"m8", "Left= ", 12480},
};

const char *const reportLabels[] = {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m10", "m11", "m30", "m31", "m40"};

// A number as the program writes one: digits, at most one point, no exponent,
// no comma, no sign.
const QRegularExpression numberPattern(QStringLiteral("^\\d+(\\.\\d+)?$"));

using xtest::X11;

// Width and height of a window as xwininfo reports them: a second opinion
// from a tool that knows nothing of Qt.
std::optional<QSize> xwininfoSize(xcb_window_t window, QString *output)
{
    QProcess process;
    process.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return std::nullopt;
    *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QRegularExpressionMatch width = QRegularExpression(QStringLiteral("\\n\\s*Width: (\\d+)")).match(*output);
    const QRegularExpressionMatch height = QRegularExpression(QStringLiteral("\\n\\s*Height: (\\d+)")).match(*output);
    if (!width.hasMatch() || !height.hasMatch())
        return std::nullopt;
    return QSize(width.captured(1).toInt(), height.captured(1).toInt());
}

} // namespace

class ScreensTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startsWithTheScreensFactor();
    void clientAreaIsTheLayoutSize();
    void everyReportLabelIsFilled_data();
    void everyReportLabelIsFilled();
    void positionsReadBackInTwips_data();
    void positionsReadBackInTwips();
    void smallestSizeAndScreenAreReported();

private:
    QWidget *widget(std::string_view name) const { return m_runtime->widget(*window::find(name)); }
    QString caption(std::string_view name) const { return qobject_cast<QLabel *>(widget(name))->text(); }
    xcb_window_t windowId() const { return xcb_window_t(widget("Форма1")->winId()); }
    // The number after a label's prefix; NaN when the rest is no number.
    double number(const char *label, const QString &prefix) const;

    X11 m_x;
    int m_dpi = 0;
    float m_factor = 0;
    QSize m_screen;
    std::unique_ptr<rt::QtRuntime> m_runtime;
    std::unique_ptr<Форма1> m_form;
    QStringList m_errors;
    QMargins m_frame;
};

void ScreensTest::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == "xcb",
             qPrintable("runs on the xcb platform, not " + QGuiApplication::platformName()));
    QVERIFY2(m_x.connected(), "a connection of the test's own to the X server");
    m_dpi = qEnvironmentVariableIntValue("COORDBOARD_TEST_DPI");
    QVERIFY2(factorTexts.count(m_dpi), "COORDBOARD_TEST_DPI names one of the DPIs this test knows");
    m_factor = 1440.0f / float(m_dpi);
    m_screen = m_x.screenSize();
    const QString wantedScreen = qEnvironmentVariable("COORDBOARD_TEST_SCREEN");
    QCOMPARE(QString("%1x%2").arg(m_screen.width()).arg(m_screen.height()), wantedScreen);

    m_runtime = std::make_unique<rt::QtRuntime>();
    m_runtime->showError = [this](const QString &message) { m_errors << message; };
    m_form = std::make_unique<Форма1>(*m_runtime);
    const bool started = m_runtime->start();
    QVERIFY2(started, qPrintable("start() ended the program: " + m_errors.join("; ")));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join("; ")));
    QVERIFY(QTest::qWaitForWindowExposed(widget("Форма1")));
    QTRY_VERIFY_WITH_TIMEOUT(m_x.viewable(windowId()), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m_x.frameExtents(windowId()).has_value(), 5000);
    m_frame = *m_x.frameExtents(windowId());
    QStringList texts;
    for (const char *label : reportLabels)
        texts << QString("%1 \"%2\"").arg(label, caption(label));
    qInfo("client %dx%d, frame %s: %s", widget("Форма1")->width(), widget("Форма1")->height(),
          qPrintable(QString("%1,%2,%3,%4").arg(m_frame.left()).arg(m_frame.top()).arg(m_frame.right()).arg(m_frame.bottom())),
          qPrintable(texts.join(", ")));
}

void ScreensTest::startsWithTheScreensFactor()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->devicePixelRatio(), 1.0);
    QCOMPARE(screen->size(), m_screen);
    QCOMPARE(m_runtime->twipsPerPixelX(), m_factor);
    QCOMPARE(m_runtime->twipsPerPixelY(), m_factor);
}

// Also on a screen smaller than the window: the window is not squeezed to fit.
void ScreensTest::clientAreaIsTheLayoutSize()
{
    const QSize expected(int(std::nearbyint(15390 / m_factor)), int(std::nearbyint(10035 / m_factor)));
    QString output;
    const std::optional<QSize> size = xwininfoSize(windowId(), &output);
    QVERIFY2(size, qPrintable("xwininfo gave no size: " + output));
    if (m_screen.width() < expected.width() || m_screen.height() < expected.height())
        qInfo("window %dx%d on a %dx%d screen", size->width(), size->height(), m_screen.width(), m_screen.height());
    QCOMPARE(*size, expected);
    QCOMPARE(widget("Форма1")->size(), expected);
}

void ScreensTest::everyReportLabelIsFilled_data()
{
    QTest::addColumn<QString>("label");
    for (const char *label : reportLabels)
        QTest::newRow(label) << QString(label);
}

void ScreensTest::everyReportLabelIsFilled()
{
    QFETCH(QString, label);
    const QString text = caption(label.toStdString());
    const QString placeholder = window::find(label.toStdString())->spec().caption.data();
    QVERIFY2(text != placeholder && !text.startsWith("Метка") && !text.isEmpty(),
             qPrintable(QString("%1 reads \"%2\", expected a measurement").arg(label, text)));
    if (label == "m30" || label == "m31") {
        const QString axis = label == "m30" ? "x" : "y";
        QCOMPARE(text, "twipsperpixel" + axis + "= " + factorTexts.at(m_dpi));
    }
}

void ScreensTest::positionsReadBackInTwips_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("twips");
    for (const Position &position : positions)
        QTest::newRow(position.label) << QString(position.label) << QString(position.prefix) << position.twips;
}

// Whole twips are a whole number of pixels wherever the factor divides them:
// those read back exactly. Elsewhere the nearest pixel, converted back.
void ScreensTest::positionsReadBackInTwips()
{
    QFETCH(QString, label);
    QFETCH(QString, prefix);
    QFETCH(int, twips);
    const QString text = caption(label.toStdString());
    const double pixels = double(twips) / double(m_factor);
    if (pixels == std::floor(pixels)) {
        QCOMPARE(text, prefix + QString::number(twips));
        return;
    }
    const double value = number(qPrintable(label), prefix);
    QVERIFY2(std::abs(value - twips) <= m_factor / 2,
             qPrintable(QString("%1 reads \"%2\", expected %3%4 within half a pixel").arg(label, text, prefix).arg(twips)));
}

// The probes read a one-pixel client plus the manager's frame; m40 is the
// screen in pixels, height first.
void ScreensTest::smallestSizeAndScreenAreReported()
{
    const struct {
        const char *label;
        QString prefix;
        int pixels;
    } probes[] = {
        {"m10", "Высота заголовка: ", m_frame.top() + m_frame.bottom() + 1},
        {"m11", "ширина рамки?: ", m_frame.left() + m_frame.right() + 1},
    };
    for (const auto &probe : probes) {
        const double expected = double(float(double(probe.pixels) * double(m_factor)));
        const double got = number(probe.label, probe.prefix);
        QVERIFY2(std::abs(got - expected) <= expected * 1e-6,
                 qPrintable(QString("%1 reads \"%2\", expected %3%4")
                                .arg(probe.label, caption(probe.label), probe.prefix)
                                .arg(expected, 0, 'g', 9)));
    }
    QCOMPARE(caption("m40"), QString("высота %1 x ширина%2").arg(m_screen.height()).arg(m_screen.width()));
}

double ScreensTest::number(const char *label, const QString &prefix) const
{
    const QString text = caption(label);
    if (!text.startsWith(prefix))
        return std::nan("");
    const QString digits = text.mid(prefix.size());
    return numberPattern.match(digits).hasMatch() ? digits.toDouble() : std::nan("");
}

int main(int argc, char *argv[])
{
    rt::QtApplication::configureEnvironment();
    QApplication application(argc, argv);
    ScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens.moc"
