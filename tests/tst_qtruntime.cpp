#include "reports/Form1.h"
#include "runtime/Errors.h"
#include "runtime/qt/PictureBox.h"
#include "runtime/qt/PictureTiles.h"
#include "runtime/qt/QtRuntime.h"
#include "assets/EmbeddedPictures.h"
#include "tests/CommittedPictures.h"
#include "tests/RuntimeTestMain.h"
#include "tests/ShowWatcher.h"
#include "tests/TabOrder.h"
#include "tests/expected/Reports.h"
#include "expected_values.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using window::control;
using window::Kind;

namespace {

float perPixel()
{
    return 1440.0f / qEnvironmentVariableIntValue("COORDBOARD_TEST_DPI");
}

// The program as main() makes it, without the event loop.
struct Program {
    rt::qt::QtRuntime runtime;
    Форма1 form{runtime};

    Program() { runtime.showError = [this](const QString &message) { errors << message; }; }

    QWidget *widget(std::string_view name) const { return runtime.widget(*window::find(name)); }
    QString caption(std::string_view name) const { return qobject_cast<QLabel *>(widget(name))->text(); }

    QStringList errors;
};

bool shownAndActive(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowExposed(window) && QTest::qWaitForWindowActive(window);
}

// How far from where the layout puts a box its drawn edge may be found.
constexpr int searchPixels = 6;

// A box's outer top-left corner as drawn: where the window's background ends,
// scanning in along the box's middle row and middle column.
std::optional<QPoint> drawnOuterCorner(const QImage &shot, const window::Rect &twips, float perPixel)
{
    const QRect near(qRound(twips.left / perPixel), qRound(twips.top / perPixel), qRound(twips.width / perPixel),
                     qRound(twips.height / perPixel));
    auto edge = [&](QPoint from, QPoint step) -> std::optional<int> {
        const QRgb background = shot.pixel(from);
        for (int i = 0; i <= 2 * searchPixels; ++i) {
            const QPoint at = from + step * i;
            if (shot.pixel(at) != background)
                return step.x() ? at.x() : at.y();
        }
        return std::nullopt;
    };
    const auto left = edge(QPoint(near.left() - searchPixels, near.center().y()), QPoint(1, 0));
    const auto top = edge(QPoint(near.center().x(), near.top() - searchPixels), QPoint(0, 1));
    if (!left || !top)
        return std::nullopt;
    return QPoint(*left, *top);
}

// Where two images of one size first differ, or nothing where they are the same.
QString firstDifference(const QImage &shown, const QImage &expected)
{
    if (shown.size() != expected.size())
        return QStringLiteral("%1x%2 against %3x%4")
            .arg(shown.width()).arg(shown.height()).arg(expected.width()).arg(expected.height());
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel %1,%2 is %3, the JPEG has %4")
                    .arg(x).arg(y).arg(shown.pixel(x, y), 8, 16).arg(expected.pixel(x, y), 8, 16);
        }
    }
    return {};
}

// Picture A's blob as the program carries it, to be damaged.
std::span<const unsigned char> blobOfA()
{
    return assets::pictureTiles(window::Picture::A);
}

// How far in from a box's outer corner its picture's own pixels begin, across
// and down: the picture is decoded here from the committed JPEG, and its
// corner looked for in the rendered window.
std::optional<QPoint> drawnBorder(const QImage &shot, QPoint outer, window::Picture picture)
{
    const QImage image = committedPicture(picture);
    const int patch = 48;
    if (image.width() < patch || image.height() < patch)
        return std::nullopt;
    auto close = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 && qAbs(qBlue(a) - qBlue(b)) <= 2;
    };
    auto pictureAt = [&](QPoint offset) {
        for (int y = 0; y < patch; ++y)
            for (int x = 0; x < patch; ++x)
                if (!close(shot.pixel(outer + offset + QPoint(x, y)), image.pixel(x, y)))
                    return false;
        return true;
    };
    // Nearest first: a plain stretch of the picture would match again further in.
    for (int sum = 0; sum <= 2 * searchPixels; ++sum)
        for (int x = std::max(0, sum - searchPixels); x <= std::min(sum, searchPixels); ++x)
            if (pictureAt(QPoint(x, sum - x)))
                return QPoint(x, sum - x);
    return std::nullopt;
}

} // namespace

class QtRuntimeTest : public QObject {
    Q_OBJECT

private slots:
    void everyControlStandsAtItsTwips();
    void childBoxIsPlacedInsideItsContainersBorder();
    void startFillsEveryLabelBeforeShowing();
    void clientAreaIsTheLayoutSizeAfterTheProbes();
    void reportTextsFitTheirLabels();
    void picturesAreDrawnFromTheClientCorner();
    void focusFollowsTheTabOrder();
    void keysClickTheFocusedButton_data();
    void keysClickTheFocusedButton();
    void copyIsWhatTheLabelsShowAndRunsNoHandler();
    void labelsDescribeTheirNumbers();
    void exitEndsAtOnceWithStatusZero();
    void errorInAHandlerIsReportedAndEnds();
    void errorInTheLoadEndsBeforeShowing();
    void errorIsShownInAMessageBox();
    void bindingChecksNamesAndEvents();
    void boxWithoutPictureShowsNone();
    void tilesHoldTheCommittedPictures_data();
    void tilesHoldTheCommittedPictures();
    void drawnTilesMeetWithoutSeams_data();
    void drawnTilesMeetWithoutSeams();
    void damagedTilesShowNothing_data();
    void damagedTilesShowNothing();
};

// Positions are read back from the real widgets; with a whole factor every
// position is exact, sizes are within half a pixel.
void QtRuntimeTest::everyControlStandsAtItsTwips()
{
    Program program;
    const float factor = perPixel();
    for (std::size_t i = 1; i < window::layout.size(); ++i) {
        const window::ControlSpec &spec = window::layout[i];
        if (spec.kind == Kind::Line)
            continue;
        const window::Control c{i};
        const QByteArray name = QByteArray(spec.name.data(), qsizetype(spec.name.size()));
        QCOMPARE_EQ(program.runtime.left(c).value(), float(spec.rect.left));
        QCOMPARE_EQ(program.runtime.top(c).value(), float(spec.rect.top));
        QVERIFY2(qAbs(program.runtime.width(c).value() - spec.rect.width) <= factor / 2, name);
        QVERIFY2(qAbs(program.runtime.height(c).value() - spec.rect.height) <= factor / 2, name);
    }
}

// pic2 stands in pic1 where pic4 stands in pic3, but counted from inside
// pic1's border. The border is read from the window's rendered pixels, not
// from the box: a box drawn without one, or children placed from its outer
// corner, fails here.
void QtRuntimeTest::childBoxIsPlacedInsideItsContainersBorder()
{
    Program program;
    QWidget *form = program.widget("Форма1");
    const QImage shot = form->grab().toImage();
    auto outerCorner = [&](std::string_view box) {
        return drawnOuterCorner(shot, window::find(box)->spec().rect, perPixel());
    };
    const std::optional<QPoint> pic1 = outerCorner("pic1");
    const std::optional<QPoint> pic3 = outerCorner("pic3");
    QVERIFY(pic1 && pic3);
    const std::optional<QPoint> border = drawnBorder(shot, *pic1, window::control("pic1").spec().picture);
    QVERIFY2(border, "pic1's picture is nowhere near its corner");
    QVERIFY2(border->x() > 0 && border->y() > 0,
             qPrintable(QString("pic1's picture starts %1, %2 pixels in from its corner: no border is drawn")
                            .arg(border->x()).arg(border->y())));

    auto corner = [&](std::string_view name) { return program.widget(name)->mapTo(form, QPoint(0, 0)); };
    QCOMPARE(corner("pic2") - *pic1, corner("pic4") - *pic3 + *border);
    const window::Rect pic2 = window::control("pic2").spec().rect;
    QCOMPARE(program.runtime.left(control("pic2")).value(), float(pic2.left));
    QCOMPARE(program.runtime.top(control("pic2")).value(), float(pic2.top));
}

void QtRuntimeTest::startFillsEveryLabelBeforeShowing()
{
    Program program;
    const QString factor = QString::number(perPixel());
    QWidget *form = program.widget("Форма1");
    QStringList atShow;
    // Whatever the labels hold when the window is first shown is what a user
    // could see: no placeholder may be among it.
    ShowWatcher watcher([&] {
        for (std::string_view label : expected::reportLabels)
            atShow << program.caption(label);
    });
    form->installEventFilter(&watcher);
    QVERIFY(program.runtime.start());
    form->removeEventFilter(&watcher);

    const QString minimum = QString::number(1 * perPixel()); // no frame on this platform
    const QScreen *screen = QGuiApplication::primaryScreen();
    const expected::Startup *startup = expected::startupAt(qEnvironmentVariableIntValue("COORDBOARD_TEST_DPI"));
    QVERIFY(startup);
    QMap<QString, QString> wanted = {
        {"m10", "Высота заголовка: " + minimum},
        {"m11", "ширина рамки?: " + minimum},
        {"m30", "twipsperpixelx= " + factor},
        {"m31", "twipsperpixely= " + factor},
        {"m40", QString("высота %1 x ширина%2").arg(screen->size().height()).arg(screen->size().width())},
    };
    for (std::size_t i = 0; i < expected::positionReports.size(); ++i)
        wanted.insert(QString::fromUtf8(expected::positionReports[i].label), QString::fromUtf8(startup->positions[i]));
    QStringList wantedInOrder;
    for (std::string_view label : expected::reportLabels)
        wantedInOrder << wanted.value(QString::fromUtf8(label));
    QCOMPARE(atShow, wantedInOrder);
    QVERIFY(program.errors.isEmpty());
}

void QtRuntimeTest::clientAreaIsTheLayoutSizeAfterTheProbes()
{
    Program program;
    QVERIFY(program.runtime.start());
    QWidget *form = program.widget("Форма1");
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // The layout's size in twips: 1026 x 669 at 96 dpi, 1282 (1282.5, even) x 836 at 120.
    const expected::Startup *startup = expected::startupAt(qEnvironmentVariableIntValue("COORDBOARD_TEST_DPI"));
    QVERIFY(startup);
    QCOMPARE(form->size(), QSize(startup->clientWidth, startup->clientHeight));
    QCOMPARE(form->windowTitle(), QString("Форма1"));
}

// The labels' rectangles are small; the runtime's font must fit every report
// text whole, wrapped, at this DPI.
void QtRuntimeTest::reportTextsFitTheirLabels()
{
    Program program;
    QVERIFY(program.runtime.start());
    std::vector<std::string_view> names(expected::reportLabels.begin(), expected::reportLabels.end());
    names.insert(names.end(), {"Метка5", "Метка6"});
    for (std::string_view labelName : names) {
        const QString name = QString::fromUtf8(labelName);
        auto *label = qobject_cast<QLabel *>(program.widget(labelName));
        const QRect needed = label->fontMetrics().boundingRect(QRect(QPoint(), label->size()),
                                                               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                                               label->text());
        QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
                 qPrintable(QString("%1 \"%2\" needs %3x%4, has %5x%6")
                                .arg(name, label->text())
                                .arg(needed.width()).arg(needed.height())
                                .arg(label->width()).arg(label->height())));
    }
}

void QtRuntimeTest::picturesAreDrawnFromTheClientCorner()
{
    Program program;
    auto clientPixel = [&](std::string_view box, QPoint at) {
        auto *pictureBox = qobject_cast<rt::qt::PictureBox *>(program.widget(box));
        return pictureBox->client()->grab().toImage().pixelColor(at);
    };
    auto isBrown = [](QColor c) { return c.red() > 140 && c.green() > 70 && c.green() < 130 && c.blue() < 80; };
    auto isWhite = [](QColor c) { return c.red() > 235 && c.green() > 235 && c.blue() > 235; };
    for (const char *box : {"pic2", "pic4"})
        QVERIFY2(isBrown(clientPixel(box, QPoint(3, 3))), box);
    for (const char *box : {"pic1", "pic3"})
        QVERIFY2(isWhite(clientPixel(box, QPoint(5, 60))), box);
}

void QtRuntimeTest::focusFollowsTheTabOrder()
{
    Program program;
    QVERIFY(program.runtime.start());
    QWidget *form = program.widget("Форма1");
    QVERIFY(shownAndActive(form));

    QTRY_COMPARE(focusedName(), expectedTabOrder.front());
    walkTheTabOrder();
}

void QtRuntimeTest::keysClickTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("enter") << int(Qt::Key_Return);
}

void QtRuntimeTest::keysClickTheFocusedButton()
{
    QFETCH(int, key);
    Program program;
    QVERIFY(program.runtime.start());
    QVERIFY(shownAndActive(program.widget("Форма1")));
    QWidget *exit = program.widget("Комманда3");
    exit->setFocus();
    QTRY_VERIFY(exit->hasFocus());
    QTest::keyClick(exit, Qt::Key(key));
    QCOMPARE(program.runtime.exitStatus(), std::optional<int>(0));
}

// Ctrl+C on the focused "Выход" copies the labels as they read at that
// moment, whoever wrote them, and clicks nothing.
void QtRuntimeTest::copyIsWhatTheLabelsShowAndRunsNoHandler()
{
    Program program;
    QVERIFY(program.runtime.start());
    QVERIFY(shownAndActive(program.widget("Форма1")));
    program.runtime.setCaption(control("m40"), "written after the load");
    QGuiApplication::clipboard()->setText("before");
    QWidget *exit = program.widget("Комманда3");
    exit->setFocus();
    QTRY_VERIFY(exit->hasFocus());

    QTest::keyClick(exit, Qt::Key_C, Qt::ControlModifier);

    QCOMPARE(program.runtime.exitStatus(), std::nullopt);
    QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    QCOMPARE(lines.takeLast(), QString()); // every line ends with a line end
    QVERIFY2(!lines.isEmpty() && lines.takeFirst().startsWith("coordboard "), qPrintable(lines.join('|')));
    QStringList shown;
    for (const window::Control label : window::reportLabels) {
        const QString name = QString::fromUtf8(label.spec().name.data(), qsizetype(label.spec().name.size()));
        shown << name + '\t' + program.caption(label.spec().name);
    }
    QCOMPARE(lines.mid(0, shown.size()), shown);
    QCOMPARE(lines.mid(shown.size(), 2), QStringList({QString(), "Where the numbers come from:"}));
    QVERIFY(shown.contains("m40\twritten after the load"));

    // Ctrl+Shift+C: the same labels as a Markdown table.
    QTest::keyClick(exit, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QString markdown = QGuiApplication::clipboard()->text();
    QVERIFY2(markdown.startsWith("**coordboard "), qPrintable(markdown));
    QVERIFY2(markdown.contains("\n| m40 | written after the load | "), qPrintable(markdown));
    QCOMPARE(program.runtime.exitStatus(), std::nullopt);
}

// Each report label's tooltip and accessible description say what its
// number is and what it comes to in pixels, as the label reads now: after
// the load, and again after a click rewrote it.
void QtRuntimeTest::labelsDescribeTheirNumbers()
{
    Program program;
    QVERIFY(program.runtime.start());
    const float perPixel = program.runtime.twipsPerPixelY();
    const auto described = [&](std::string_view name) { return program.widget(name)->toolTip(); };
    QTRY_VERIFY(!described("m1").isEmpty());
    for (const window::Control label : window::reportLabels)
        QCOMPARE(program.widget(label.spec().name)->accessibleDescription(), described(label.spec().name));
    const int top = qRound(float(window::control("pic1").spec().rect.top) / perPixel);
    QVERIFY2(described("m1").startsWith("top of pic1 in the window's client area: "), qPrintable(described("m1")));
    QVERIFY2(described("m1").endsWith(QStringLiteral(" = %1 px").arg(top)), qPrintable(described("m1")));
    QVERIFY2(described("m10").contains(" px (Qt's least, one pixel of its own)"), qPrintable(described("m10")));

    program.runtime.setCaption(control("m1"), "Top= 30");
    qobject_cast<QPushButton *>(program.widget("Комманда4"))->click();
    QVERIFY2(described("m1").contains(QStringLiteral("30 twips = %1 px").arg(QString::number(30 / perPixel))),
             qPrintable(described("m1")));
}

void QtRuntimeTest::exitEndsAtOnceWithStatusZero()
{
    Program program;
    QVERIFY(program.runtime.start());
    QWidget *form = program.widget("Форма1");
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QStringList before;
    for (const QLabel *label : form->findChildren<QLabel *>())
        before << label->text();

    qobject_cast<QPushButton *>(program.widget("Комманда3"))->click();
    QCOMPARE(program.runtime.exitStatus(), std::optional<int>(0));
    QVERIFY(!form->isVisible());
    QStringList after;
    for (const QLabel *label : form->findChildren<QLabel *>())
        after << label->text();
    QCOMPARE(after, before);
    // Ended means ended: a later click runs nothing.
    qobject_cast<QPushButton *>(program.widget("Комманда1"))->click();
    QCOMPARE(program.runtime.exitStatus(), std::optional<int>(0));
}

void QtRuntimeTest::errorInAHandlerIsReportedAndEnds()
{
    rt::qt::QtRuntime runtime;
    QStringList errors;
    runtime.showError = [&](const QString &message) { errors << message; };
    runtime.bind("Комманда4", rt::Event::Click, [] { throw rt::ArithmeticError("Division by zero"); });
    QVERIFY(runtime.start());
    qobject_cast<QPushButton *>(runtime.widget(control("Комманда4")))->click();
    QCOMPARE(errors, QStringList{"Division by zero"});
    QCOMPARE(runtime.exitStatus(), std::optional<int>(1));
    QVERIFY(!runtime.widget(window::form)->isVisible());
}

void QtRuntimeTest::errorInTheLoadEndsBeforeShowing()
{
    rt::qt::QtRuntime runtime;
    QStringList errors;
    runtime.showError = [&](const QString &message) { errors << message; };
    runtime.bind("Форма1", rt::Event::Load, [&] {
        runtime.setCaption(control("m30"), "written");
        runtime.setCaption(control("pic1"), "pictures have no caption");
        runtime.setCaption(control("m31"), "never");
    });
    const auto caption = [&](std::string_view name) {
        return qobject_cast<QLabel *>(runtime.widget(*window::find(name)))->text();
    };
    QVERIFY(!runtime.start());
    QCOMPARE(runtime.exitStatus(), std::optional<int>(1));
    QCOMPARE(errors, QStringList{"'pic1' has no property Caption"});
    QCOMPARE(caption("m30"), QString("written"));
    QCOMPARE(caption("m31"), QString("Метка8"));
    QVERIFY(!runtime.widget(window::form)->isVisible());
}

// The real report: a message box the user must acknowledge.
void QtRuntimeTest::errorIsShownInAMessageBox()
{
    rt::qt::QtRuntime runtime;
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
                shown = box->text();
                box->accept();
            }
        }
    });
    poll.start(10);
    QVERIFY(!runtime.dispatch([] { throw rt::RuntimeError("Overflow"); }));
    QCOMPARE(shown, QString("Overflow"));
    QCOMPARE(runtime.exitStatus(), std::optional<int>(1));
}

void QtRuntimeTest::bindingChecksNamesAndEvents()
{
    rt::qt::QtRuntime runtime;
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, runtime.bind("Команда1", rt::Event::Click, [] {}));
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, runtime.bind("m1", rt::Event::Click, [] {}));
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, runtime.bind("Комманда1", rt::Event::Load, [] {}));
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, runtime.top(control("Строка8")));

    // Each event is bound once; a second binding is refused, not added or swapped.
    int calls = 0;
    runtime.bind("Комманда1", rt::Event::Click, [&] { ++calls; });
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, runtime.bind("Комманда1", rt::Event::Click, [&] { calls += 10; }));
    runtime.bind("Форма1", rt::Event::Load, [] {});
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, runtime.bind("Форма1", rt::Event::Load, [] {}));
    qobject_cast<QPushButton *>(runtime.widget(control("Комманда1")))->click();
    QCOMPARE(calls, 1);
}

// No row of the layout has a picture box without a picture, so the tiles are
// asked for directly: a box with none gets no picture, not some other one.
void QtRuntimeTest::boxWithoutPictureShowsNone()
{
    QVERIFY(rt::qt::TiledPicture::of(window::Picture::None).isNull());
    QVERIFY(rt::qt::TiledPicture::of(window::Picture::None).copy(QSize(40, 40)).isNull());
    QCOMPARE(rt::qt::TiledPicture::of(window::Picture::A).size(), committedPicture(window::Picture::A).size());
    QCOMPARE(rt::qt::TiledPicture::of(window::Picture::B).size(), committedPicture(window::Picture::B).size());
}

// The parts a box can show, drawn from the tiles the program carries, against
// the committed JPEG decoded here: sizes on and off the tiles' edges, one
// pixel, the whole picture, and more than the picture (a box larger than its
// picture at a high DPI), which gets the whole picture.
void QtRuntimeTest::tilesHoldTheCommittedPictures_data()
{
    QTest::addColumn<window::Picture>("picture");
    QTest::addColumn<QSize>("visible");
    for (const auto picture : {window::Picture::A, window::Picture::B}) {
        const QSize whole = committedPicture(picture).size();
        const QString name = picture == window::Picture::A ? QStringLiteral("A") : QStringLiteral("B");
        const struct {
            const char *what;
            QSize size;
        } cases[] = {
            {"one pixel", QSize(1, 1)},
            {"a tile less one", QSize(31, 33)},
            {"a tile and one", QSize(33, 31)},
            {"a box at 96 dpi", QSize(69, 165)},
            {"wide and flat", QSize(whole.width() - 1, 2)},
            {"whole", whole},
            {"more than the picture", whole + QSize(57, 90)},
        };
        for (const auto &c : cases)
            QTest::newRow(qPrintable(name + QStringLiteral(": ") + QLatin1String(c.what))) << picture << c.size;
    }
}

void QtRuntimeTest::tilesHoldTheCommittedPictures()
{
    QFETCH(window::Picture, picture);
    QFETCH(QSize, visible);
    const QImage committed = committedPicture(picture);
    QVERIFY(!committed.isNull());
    const QImage part = rt::qt::TiledPicture::of(picture).copy(visible);
    QCOMPARE(part.size(), visible.boundedTo(committed.size()));
    const QString wrong = firstDifference(part, committed.copy(QRect(QPoint(), part.size())));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// As a box draws at an output scale: the painter's device has Qt's ratio and
// the picture is drawn in device pixels. Tiles must meet without a seam or a
// resampled pixel at fractional ratios, and a repaint of a part that cuts
// through tiles draws that part the same.
void QtRuntimeTest::drawnTilesMeetWithoutSeams_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QRect>("exposed");
    for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        const QByteArray at = QByteArray::number(ratio);
        QTest::newRow("all at " + at) << ratio << QRect(0, 0, 400, 300);
        QTest::newRow("a part across tiles at " + at) << ratio << QRect(45, 17, 101, 77);
    }
}

void QtRuntimeTest::drawnTilesMeetWithoutSeams()
{
    QFETCH(qreal, ratio);
    QFETCH(QRect, exposed);
    const QSize part(333, 250); // device pixels, off the tile grid
    const rt::qt::TiledPicture picture = rt::qt::TiledPicture::of(window::Picture::A);
    QImage device(part, QImage::Format_RGB32);
    device.fill(Qt::magenta);
    device.setDevicePixelRatio(ratio);
    {
        QPainter painter(&device);
        painter.scale(1 / ratio, 1 / ratio);
        picture.draw(painter, part, exposed);
    }
    device.setDevicePixelRatio(1);
    const QRect drawn = exposed & QRect(QPoint(), part);
    const QImage committed = committedPicture(window::Picture::A);
    const QString wrong = firstDifference(device.copy(drawn), committed.copy(drawn));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// A blob that is not whole gives no picture, and is not read beyond its end
// (the sanitizers' run of this test would say so); a whole one with nothing
// to show gives an empty part.
void QtRuntimeTest::damagedTilesShowNothing_data()
{
    const std::span<const unsigned char> real = blobOfA();
    const std::vector<unsigned char> whole(real.begin(), real.end());
    QTest::addColumn<std::vector<unsigned char>>("blob");
    QTest::addColumn<QSize>("visible");
    QTest::addColumn<bool>("isWhole");
    QTest::newRow("nothing") << std::vector<unsigned char>() << QSize(40, 40) << false;
    QTest::newRow("header only") << std::vector<unsigned char>(whole.begin(), whole.begin() + 4096) << QSize(40, 40)
                                 << false;
    QTest::newRow("one byte short") << std::vector<unsigned char>(whole.begin(), whole.end() - 1) << QSize(40, 40)
                                    << false;
    std::vector<unsigned char> longer = whole;
    longer.push_back(0);
    QTest::newRow("one byte more") << longer << QSize(40, 40) << false;
    std::vector<unsigned char> otherMagic = whole;
    otherMagic[0] = 'X';
    QTest::newRow("not tiles") << otherMagic << QSize(40, 40) << false;
    std::vector<unsigned char> taller = whole;
    taller[8] += 32; // the height's low byte: one more row of tiles than the blob holds
    QTest::newRow("taller than its tiles") << taller << QSize(40, 40) << false;
    QTest::newRow("nothing visible") << whole << QSize(0, 0) << true;
    QTest::newRow("a negative size") << whole << QSize(-5, 40) << true;
}

void QtRuntimeTest::damagedTilesShowNothing()
{
    QFETCH(std::vector<unsigned char>, blob);
    QFETCH(QSize, visible);
    QFETCH(bool, isWhole);
    const rt::qt::TiledPicture picture(blob);
    QCOMPARE(!picture.isNull(), isWhole);
    QVERIFY(picture.copy(visible).isNull());
}

int main(int argc, char *argv[])
{
    return runRuntimeTest<QtRuntimeTest>(argc, argv);
}

#include "tst_qtruntime.moc"
