// The program in process on a real X server (run through with-session): what
// it reports and how it behaves is checked against what the X server and the
// window manager themselves say, read over a connection of the test's own.

#include "reports/Form1.h"
#include "runtime/qt/PictureBox.h"
#include "runtime/qt/QtApplication.h"
#include "runtime/qt/QtRuntime.h"
#include "tests/ShowWatcher.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "tests/x11/X11.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

using xtest::X11;


QString text(const QMargins &m)
{
    return QString("left %1 top %2 right %3 bottom %4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom());
}

const char *const reportLabelNames[] = {"m1", "m2", "m3", "m4", "m5", "m6", "m7",
                                    "m8", "m10", "m11", "m30", "m31", "m40"};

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
    void pictureBoxesPaintTheirWholeClientArea_data();
    void pictureBoxesPaintTheirWholeClientArea();
    void focusFollowsTheTabOrderWithRealFocus();

private:
    QWidget *widget(std::string_view name) const { return m_runtime->widget(*window::find(name)); }
    QString caption(std::string_view name) const { return qobject_cast<QLabel *>(widget(name))->text(); }
    xcb_window_t windowId() const { return xcb_window_t(widget("Форма1")->winId()); }

    X11 m_x;
    bool m_withManager = false;
    int m_dpi = 0;
    float m_factor = 0;
    // The program is started once: every test looks at the same window.
    std::unique_ptr<rt::QtRuntime> m_runtime;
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
    m_factor = 1440.0f / float(m_dpi);
    const QByteArray manager = qgetenv("COORDBOARD_TEST_WM");
    QVERIFY2(manager == "openbox" || manager == "none", "COORDBOARD_TEST_WM is openbox or none");
    m_withManager = manager == "openbox";
    QCOMPARE(m_x.managerRunning(), m_withManager);

    m_runtime = std::make_unique<rt::QtRuntime>();
    m_runtime->showError = [this](const QString &message) { m_errors << message; };
    m_form = std::make_unique<Форма1>(*m_runtime);

    // Whatever the labels hold when the window is first shown is what a user
    // could see: recorded here, checked in reportLabels.
    ShowWatcher watcher([this] {
        for (const char *label : reportLabelNames)
            m_atShow.insert(label, caption(label));
    });
    QWidget *form = widget("Форма1");
    form->installEventFilter(&watcher);
    const bool started = m_runtime->start();
    form->removeEventFilter(&watcher);
    QVERIFY2(started, qPrintable("start() ended the program: " + m_errors.join("; ")));
    QVERIFY(m_errors.isEmpty());
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QTRY_VERIFY_WITH_TIMEOUT(m_x.viewable(windowId()), 5000);

    if (m_withManager) {
        // openbox sets the property on the client window when it frames it.
        QTRY_VERIFY_WITH_TIMEOUT(m_x.frameExtents(windowId()).has_value(), 5000);
        m_frame = *m_x.frameExtents(windowId());
    }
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
    QCOMPARE(screen->size(), m_x.screenSize());
    QCOMPARE(m_runtime->twipsPerPixelX(), m_factor);
    QCOMPARE(m_runtime->twipsPerPixelY(), m_factor);
}

// The probes in the load shrink the window to its smallest size and back; the
// X server must end up holding the layout's 15390 x 10035 twips.
void X11WindowTest::clientAreaIsTheLayoutSize()
{
    const QSize expected(int(std::nearbyint(15390 / m_factor)), int(std::nearbyint(10035 / m_factor)));
    QCOMPARE(m_x.windowSize(windowId()), expected);
    QCOMPARE(widget("Форма1")->size(), expected);
    QCOMPARE(widget("Форма1")->windowTitle(), QString("Форма1"));
    QCOMPARE(QString::fromUtf8(m_x.property(windowId(), "_NET_WM_NAME", XCB_ATOM_ANY)), QString("Форма1"));
}

void X11WindowTest::reportLabels_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    const QString factor = QString::number(m_factor);
    const QString positions[] = {"Top= 120", "Left= 120", "Top= 3120", "Left= 3840",
                                 "Top= 120", "Left= 8640", "Top= 3240", "Left= 12480"};
    for (int i = 0; i < 8; ++i)
        QTest::newRow(reportLabelNames[i]) << QString(reportLabelNames[i]) << positions[i];
    // The probes read the smallest outer size: a one-pixel client plus the
    // manager's frame, or the bare pixel with no manager.
    const int high = m_frame.top() + m_frame.bottom() + 1;
    const int wide = m_frame.left() + m_frame.right() + 1;
    QTest::newRow("m10") << "m10" << "Высота заголовка: " + QString::number(float(high) * m_factor);
    QTest::newRow("m11") << "m11" << "ширина рамки?: " + QString::number(float(wide) * m_factor);
    QTest::newRow("m30") << "m30" << "twipsperpixelx= " + factor;
    QTest::newRow("m31") << "m31" << "twipsperpixely= " + factor;
    const QSize screen = m_x.screenSize();
    QTest::newRow("m40") << "m40" << QString("высота %1 x ширина%2").arg(screen.height()).arg(screen.width());
}

void X11WindowTest::reportLabels()
{
    QFETCH(QString, label);
    QFETCH(QString, expected);
    QCOMPARE(caption(label.toStdString()), expected);
    QCOMPARE(m_atShow.value(label), expected);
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
    auto *pictureBox = qobject_cast<rt::PictureBox *>(widget(box.toStdString()));
    QVERIFY(pictureBox);
    QWidget *client = pictureBox->client();
    const QImage picture(window::find(box.toStdString())->spec().picture == window::Picture::A
                             ? ":/pictures/picture_a.jpg"
                             : ":/pictures/picture_b.jpg");
    QVERIFY(!picture.isNull());
    const QRgb background = form->palette().color(QPalette::Window).rgb();
    const QPoint corner = client->mapTo(form, QPoint(0, 0));
    // Where the box's own client shows: pic2 stands over pic1's picture, pic4 over pic3's.
    QImage own(client->size(), QImage::Format_Mono);
    for (int y = 0; y < own.height(); ++y) {
        for (int x = 0; x < own.width(); ++x)
            own.setPixel(x, y, form->childAt(corner + QPoint(x, y)) == client);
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

    auto focused = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    const QStringList order = {"pic1", "pic2", "Комманда1", "pic3", "pic4",
                               "Комманда2", "Комманда3", "Комманда4", "pic1"};
    QCOMPARE(focused(), order.front());
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focused(), order[i]);
    }
    for (int i = int(order.size()) - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), order[i]);
    }
    QVERIFY2(!m_runtime->exitStatus(), "no key may end the program here");
}

int main(int argc, char *argv[])
{
    rt::QtApplication::configureEnvironment();
    QApplication application(argc, argv);
    X11WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11window.moc"
