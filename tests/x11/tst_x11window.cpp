// The program in process on a real X server (run through with-session, one
// run per screen size x DPI x window manager in CMakeLists.txt): what it
// reports and how it behaves is checked against what the X server, the window
// manager and xwininfo themselves say, read over connections of the test's
// own. Also on a screen smaller than the window, and far larger.

#include "reports/Form1.h"
#include "runtime/qt/PictureBox.h"
#include "runtime/Errors.h"
#include "runtime/qt/QtRuntime.h"
#include "tests/CommittedPictures.h"
#include "tests/RuntimeTestMain.h"
#include "tests/ShowWatcher.h"
#include "tests/TabOrder.h"
#include "tests/expected/Reports.h"
#include "expected_values.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include "tests/x11/X11.h"
#include "runtime/qt/x11/Desktop.h"
#include "runtime/qt/x11/WindowFrame.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace {

using xtest::X11;


QString text(const QMargins &m)
{
    return QString("left %1 top %2 right %3 bottom %4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom());
}

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The text a user must read for twips per pixel at each DPI the test runs at:
// whole factors as plain digits, the rest as the shortest text that reads back
// as the same float, always with a point.
const std::map<int, QString> factorTexts = {
    {72, "20"}, {96, "15"}, {108, "13.333333"}, {120, "12"}, {144, "10"}, {192, "7.5"},
};

// A number as the program writes one: digits, at most one point, no exponent,
// no comma, no sign.
const QRegularExpression numberPattern(QStringLiteral("^\\d+(\\.\\d+)?$"));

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

class X11WindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void frameIsTheWindowManagers();
    void dotsPerInchComeFromXftDpi();
    void clientAreaIsTheLayoutSize();
    void reportLabels_data();
    void reportLabels();
    void everyReportLabelIsFilled_data();
    void everyReportLabelIsFilled();
    void positionsReadBackInTwips_data();
    void positionsReadBackInTwips();
    void smallestSizeAndScreenAreReported();
    void pictureBoxesPaintTheirWholeClientArea_data();
    void pictureBoxesPaintTheirWholeClientArea();
    void focusFollowsTheTabOrderWithRealFocus();
    void outerSizeAfterAStartThatFailed();
    void frameNotToldInTimeIsUnknown();

private:
    QWidget *widget(std::string_view name) const { return m_runtime->widget(*window::find(name)); }
    QString caption(std::string_view name) const { return qobject_cast<QLabel *>(widget(name))->text(); }
    xcb_window_t windowId() const { return xcb_window_t(widget("Форма1")->winId()); }
    // The number after a label's prefix; NaN when the rest is no number.
    double number(std::string_view label, const QString &prefix) const;

    X11 m_x;
    bool m_withManager = false;
    int m_dpi = 0;
    float m_factor = 0;
    QSize m_screen;
    const expected::Startup *m_expected = nullptr;
    // The program is started once: every test looks at the same window.
    std::unique_ptr<rt::qt::QtRuntime> m_runtime;
    std::unique_ptr<Форма1> m_form;
    QStringList m_errors;
    QMap<QString, QString> m_atShow;
    QMargins m_frame; // as the manager set it on the mapped window
};

void X11WindowTest::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == "xcb",
             qPrintable("runs on the xcb platform, not " + QGuiApplication::platformName()));
    QVERIFY2(m_x.connected(), "a connection of the test's own to the X server");
    m_dpi = qEnvironmentVariableIntValue("COORDBOARD_TEST_DPI");
    QVERIFY2(m_dpi > 0, "COORDBOARD_TEST_DPI names the DPI with-session set");
    QVERIFY2(factorTexts.count(m_dpi), "COORDBOARD_TEST_DPI names one of the DPIs this test knows");
    m_expected = expected::startupAt(m_dpi);
    QVERIFY2(m_expected, "the build computed the expected values at COORDBOARD_TEST_DPI");
    m_factor = 1440.0f / float(m_dpi);
    const QByteArray manager = qgetenv("COORDBOARD_TEST_WM");
    QVERIFY2(manager == "openbox" || manager == "none", "COORDBOARD_TEST_WM is openbox or none");
    m_withManager = manager == "openbox";
    QCOMPARE(m_x.managerRunning(), m_withManager);
    m_screen = m_x.screenSize();
    const QString wantedScreen = qEnvironmentVariable("COORDBOARD_TEST_SCREEN");
    QCOMPARE(QString("%1x%2").arg(m_screen.width()).arg(m_screen.height()), wantedScreen);

    m_runtime = std::make_unique<rt::qt::QtRuntime>();
    m_runtime->showError = [this](const QString &message) { m_errors << message; };
    m_form = std::make_unique<Форма1>(*m_runtime);

    // Whatever the labels hold when the window is first shown is what a user
    // could see: recorded here, checked in reportLabels.
    ShowWatcher watcher([this] {
        for (std::string_view label : expected::reportLabels)
            m_atShow.insert(qs(label), caption(label));
    });
    QWidget *form = widget("Форма1");
    form->installEventFilter(&watcher);
    const bool started = m_runtime->start();
    form->removeEventFilter(&watcher);
    QVERIFY2(started, qPrintable("start() ended the program: " + m_errors.join("; ")));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join("; ")));
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QTRY_VERIFY_WITH_TIMEOUT(m_x.viewable(windowId()), 5000);

    if (m_withManager) {
        // openbox sets the property on the client window when it frames it.
        QTRY_VERIFY_WITH_TIMEOUT(m_x.frameExtents(windowId()).has_value(), 5000);
        m_frame = *m_x.frameExtents(windowId());
    }
    QStringList texts;
    for (std::string_view label : expected::reportLabels)
        texts << QString("%1 \"%2\"").arg(qs(label), caption(label));
    qInfo("client %dx%d, frame %s: %s", form->width(), form->height(),
          qPrintable(QString("%1,%2,%3,%4").arg(m_frame.left()).arg(m_frame.top()).arg(m_frame.right()).arg(m_frame.bottom())),
          qPrintable(texts.join(", ")));
}

void X11WindowTest::frameIsTheWindowManagers()
{
    const std::optional<QMargins> extents = m_x.frameExtents(windowId());
    QWidget *form = widget("Форма1");
    if (!m_withManager) {
        QVERIFY2(!extents, qPrintable("no manager, yet a frame: " + text(*extents)));
        QCOMPARE(form->frameGeometry().size(), form->size());
        return;
    }
    QVERIFY(extents);
    QVERIFY2(extents->top() > extents->bottom() && extents->bottom() >= 0 && extents->left() >= 0,
             qPrintable("a title bar on top: " + text(*extents)));
    // Qt, which placed the labels, agrees with the manager about the frame.
    const QMargins qtFrame(form->geometry().left() - form->frameGeometry().left(),
                           form->geometry().top() - form->frameGeometry().top(),
                           form->frameGeometry().right() - form->geometry().right(),
                           form->frameGeometry().bottom() - form->geometry().bottom());
    QCOMPARE(text(qtFrame), text(*extents));
}

void X11WindowTest::dotsPerInchComeFromXftDpi()
{
    QCOMPARE(m_x.xftDpi(), std::optional<int>(m_dpi));
    const QScreen *screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->devicePixelRatio(), 1.0);
    QCOMPARE(screen->size(), m_screen);
    QCOMPARE(m_runtime->twipsPerPixelX(), m_factor);
    QCOMPARE(m_runtime->twipsPerPixelY(), m_factor);
}

// The probes in the load shrink the window to its smallest size and back; the
// X server must end up holding the layout's size in twips. Also on a screen
// smaller than the window: the window is not squeezed to fit.
void X11WindowTest::clientAreaIsTheLayoutSize()
{
    const QSize expected(m_expected->clientWidth, m_expected->clientHeight);
    QCOMPARE(m_x.windowSize(windowId()), expected);
    QString output;
    const std::optional<QSize> size = xwininfoSize(windowId(), &output);
    QVERIFY2(size, qPrintable("xwininfo gave no size: " + output));
    if (m_screen.width() < expected.width() || m_screen.height() < expected.height())
        qInfo("window %dx%d on a %dx%d screen", size->width(), size->height(), m_screen.width(), m_screen.height());
    QCOMPARE(*size, expected);
    QCOMPARE(widget("Форма1")->size(), expected);
    QCOMPARE(widget("Форма1")->windowTitle(), QString("Форма1"));
    QCOMPARE(QString::fromUtf8(m_x.property(windowId(), "_NET_WM_NAME", XCB_ATOM_ANY)), QString("Форма1"));
}

void X11WindowTest::reportLabels_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    for (std::size_t i = 0; i < expected::positionReports.size(); ++i) {
        const QString label = qs(expected::positionReports[i].label);
        QTest::newRow(qPrintable(label)) << label << qs(m_expected->positions[i]);
    }
    // The probes read the smallest outer size: a one-pixel client plus the
    // manager's frame, or the bare pixel with no manager. With a whole factor
    // that is a whole number of twips, written as plain digits; the others are
    // checked as numbers in smallestSizeAndScreenAreReported.
    if (m_factor == std::floor(m_factor)) {
        const int high = m_frame.top() + m_frame.bottom() + 1;
        const int wide = m_frame.left() + m_frame.right() + 1;
        QTest::newRow("m10") << "m10" << "Высота заголовка: " + QString::number(float(high) * m_factor);
        QTest::newRow("m11") << "m11" << "ширина рамки?: " + QString::number(float(wide) * m_factor);
    }
    QTest::newRow("m30") << "m30" << "twipsperpixelx= " + factorTexts.at(m_dpi);
    QTest::newRow("m31") << "m31" << "twipsperpixely= " + factorTexts.at(m_dpi);
    QTest::newRow("m40") << "m40" << QString("высота %1 x ширина%2").arg(m_screen.height()).arg(m_screen.width());
}

void X11WindowTest::reportLabels()
{
    QFETCH(QString, label);
    QFETCH(QString, expected);
    QCOMPARE(caption(label.toStdString()), expected);
    QCOMPARE(m_atShow.value(label), expected);
}

void X11WindowTest::everyReportLabelIsFilled_data()
{
    QTest::addColumn<QString>("label");
    for (std::string_view label : expected::reportLabels)
        QTest::newRow(qPrintable(qs(label))) << qs(label);
}

// Whatever the screen: a measurement, not the placeholder caption, also at
// first show.
void X11WindowTest::everyReportLabelIsFilled()
{
    QFETCH(QString, label);
    const QString placeholder = qs(window::find(label.toStdString())->spec().caption);
    for (const QString &text : {caption(label.toStdString()), m_atShow.value(label)}) {
        QVERIFY2(text != placeholder && !text.startsWith("Метка") && !text.isEmpty(),
                 qPrintable(QString("%1 reads \"%2\", expected a measurement").arg(label, text)));
    }
}

void X11WindowTest::positionsReadBackInTwips_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("twips");
    for (const expected::PositionReport &report : expected::positionReports) {
        const window::Rect rect = window::find(report.box)->spec().rect;
        const bool top = report.edge == expected::Edge::Top;
        QTest::newRow(qPrintable(qs(report.label)))
            << qs(report.label) << QString(top ? "Top= " : "Left= ") << (top ? rect.top : rect.left);
    }
}

// Whole twips are a whole number of pixels wherever the factor divides them:
// those read back exactly. Elsewhere the nearest pixel, converted back.
void X11WindowTest::positionsReadBackInTwips()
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
    const double value = number(label.toStdString(), prefix);
    QVERIFY2(std::abs(value - twips) <= m_factor / 2,
             qPrintable(QString("%1 reads \"%2\", expected %3%4 within half a pixel").arg(label, text, prefix).arg(twips)));
}

// The probes read a one-pixel client plus the manager's frame; m40 is the
// screen in pixels, height first.
void X11WindowTest::smallestSizeAndScreenAreReported()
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

double X11WindowTest::number(std::string_view label, const QString &prefix) const
{
    const QString text = caption(label);
    if (!text.startsWith(prefix))
        return std::nan("");
    const QString digits = text.mid(prefix.size());
    return numberPattern.match(digits).hasMatch() ? digits.toDouble() : std::nan("");
}

void X11WindowTest::pictureBoxesPaintTheirWholeClientArea_data()
{
    QTest::addColumn<QString>("box");
    for (const char *box : {"pic1", "pic2", "pic3", "pic4"})
        QTest::newRow(box) << QString(box);
}

// Read back from the X server: the picture unscaled from the client corner and,
// where the client area is larger than the picture (at higher DPIs), the
// box's background. Nothing inside the border may be left unpainted.
void X11WindowTest::pictureBoxesPaintTheirWholeClientArea()
{
    QFETCH(QString, box);
    QWidget *form = widget("Форма1");
    auto *pictureBox = qobject_cast<rt::qt::PictureBox *>(widget(box.toStdString()));
    QVERIFY(pictureBox);
    QWidget *client = pictureBox->client();
    const QImage picture = committedPicture(window::find(box.toStdString())->spec().picture);
    QVERIFY(!picture.isNull());
    const QRgb background = form->palette().color(QPalette::Window).rgb();
    const QPoint corner = client->mapTo(form, QPoint(0, 0));
    // Where the box's own client shows: pic2 stands over pic1's picture, pic4
    // over pic3's. The X server keeps no pixels of a window beyond the screen's
    // edge (a window larger than a small screen): those are not looked at.
    const QRect screen(QPoint(0, 0), m_screen);
    QImage own(client->size(), QImage::Format_Mono);
    for (int y = 0; y < own.height(); ++y) {
        for (int x = 0; x < own.width(); ++x)
            own.setPixel(x, y, form->childAt(corner + QPoint(x, y)) == client
                                   && screen.contains(form->mapToGlobal(corner + QPoint(x, y))));
    }

    auto firstWrongPixel = [&]() -> QString {
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(form->winId(), corner.x(), corner.y(), client->width(), client->height())
                                .toImage();
        if (shot.size() != client->size())
            return QString("a grab of %1x%2").arg(shot.width()).arg(shot.height());
        int wrong = 0;
        QString first;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (!own.pixelIndex(x, y))
                    continue;
                const bool onPicture = x < picture.width() && y < picture.height();
                const QRgb expected = onPicture ? picture.pixel(x, y) : background;
                const QRgb got = shot.pixel(x, y);
                if (qRed(got) != qRed(expected) || qGreen(got) != qGreen(expected) || qBlue(got) != qBlue(expected)) {
                    if (wrong++ == 0)
                        first = QString("at %1,%2 (%3): expected %4, got %5")
                                    .arg(x).arg(y).arg(onPicture ? "picture" : "beyond the picture")
                                    .arg(QColor(expected).name(), QColor(got).name());
                }
            }
        }
        return wrong ? QString("%1 of %2 pixels wrong, first %3").arg(wrong).arg(shot.width() * shot.height()).arg(first)
                     : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(firstWrongPixel(), QString(), 3000);
}

// The window holds the X input focus for real, and the keys walk the tab
// order both ways. openbox gives a new window the focus by itself; with no
// manager the focus follows the pointer until someone sets it.
void X11WindowTest::focusFollowsTheTabOrderWithRealFocus()
{
    QWidget *form = widget("Форма1");
    if (!m_withManager)
        form->activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(m_x.inputFocus(), windowId(), 5000);
    QVERIFY(QTest::qWaitForWindowActive(form));

    walkTheTabOrder();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!m_runtime->exitStatus(), "no key may end the program here");
}

int main(int argc, char *argv[])
{
    return runRuntimeTest<X11WindowTest>(argc, argv);
}

// A start that fails before the load reads the outer size takes the
// manager's probe window away with it (and its connection); the outer size
// read afterwards is still the one the window system keeps, the manager's
// frame around the client, and nothing reads from the closed connection.
void X11WindowTest::outerSizeAfterAStartThatFailed()
{
    rt::qt::QtRuntime failed;
    QStringList errors;
    failed.showError = [&errors](const QString &message) { errors << message; };
    QVERIFY(!failed.dispatch([] { throw rt::RuntimeError("a start that fails"); }));
    QCOMPARE(errors, QStringList("a start that fails"));
    const QWidget *form = failed.widget(*window::find("Форма1"));
    QVERIFY(!form->isVisible());
    const struct {
        const char *what;
        float twips;
        int pixels;
    } sizes[] = {
        {"height", failed.formHeight().value(), form->height() + m_frame.top() + m_frame.bottom()},
        {"width", failed.formWidth().value(), form->width() + m_frame.left() + m_frame.right()},
    };
    for (const auto &size : sizes)
        QVERIFY2(size.twips == float(double(size.pixels) * double(m_factor)),
                 qPrintable(QString("outer %1 %2 twips, expected %3 px").arg(size.what).arg(size.twips).arg(size.pixels)));
}

// A manager that says it answers frame requests and then does not (the one
// here is only said to run: nobody answers on a screen without a manager)
// leaves the frame unknown, with its reason, never a frame of zero: the
// outer size would then be a bare client while the manager draws a frame.
void X11WindowTest::frameNotToldInTimeIsUnknown()
{
    if (m_withManager)
        QSKIP("needs a screen where nobody answers frame requests");
    const auto screen = rt::qt::x11::X11Screen::ofThisProgram();
    QVERIFY(screen);
    rt::qt::x11::Desktop desktop = rt::qt::x11::Desktop::read(*screen);
    QVERIFY(!desktop.managerRuns());
    desktop.ownsSelection = true;
    desktop.answersFrameRequests = true;
    QWidget window;
    window.resize(100, 100);
    const rt::qt::Frame frame = rt::qt::x11::WindowFrame::learn(*screen, desktop, std::nullopt, &window);
    QVERIFY2(!frame.isKnown(), qPrintable(text(frame.margins())));
    QVERIFY2(QString::fromStdString(frame.unknownBecause()).contains("window manager"),
             frame.unknownBecause().c_str());
    QVERIFY(!window.isVisible());
}

#include "tst_x11window.moc"
