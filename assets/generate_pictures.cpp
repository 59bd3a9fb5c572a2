// Remakes picture_a.jpg and picture_b.jpg, the two pictures coordboard embeds.
// The JPEGs are committed; this program only exists so they can be regenerated.
//
// Build and run by hand from the repository root:
//   g++ -std=c++17 -fPIC assets/generate_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/generate_pictures
//   /tmp/generate_pictures assets
//
// Layout rules the program depends on (picture pixels, top-left origin):
//   picture_a: the ring of arrows lies inside x < 400, y < 390 because the
//     viewers crop the rest; x 256..329, y 208..377 stays white because a
//     brown box is laid over it, and the tail hanging down at x ~244 is the
//     blue the box stands next to.
//   picture_b: x < 300 and y < 400 stays plain wall, because that corner is
//     what the program shows as a flat brown rectangle.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>
#include <cstdio>

namespace {

const QColor kBlue(0x1f, 0x4f, 0xd0);
const QColor kWall(170, 100, 45);

// Screen angles (degrees, clockwise from +x) keep the arrow table readable.
QPointF onRing(QPointF centre, qreal radius, qreal degrees)
{
    const qreal a = qDegreesToRadians(degrees);
    return centre + radius * QPointF(qCos(a), qSin(a));
}

// Sampling the arc as a polyline avoids Qt's counter-clockwise arcTo convention.
void addArc(QPainterPath &path, QPointF centre, qreal radius, qreal from, qreal to)
{
    const int steps = qMax(2, int(qAbs(to - from) / 2));
    for (int i = 0; i <= steps; ++i) {
        const QPointF p = onRing(centre, radius, from + (to - from) * i / steps);
        if (i == 0 && path.elementCount() == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
}

// The head hugs the ring (tip on the ring, base radial) so it reads as curved.
QPolygonF headOnRing(QPointF centre, qreal radius, qreal base, qreal tip, qreal halfWidth)
{
    return QPolygonF{onRing(centre, radius - halfWidth, base),
                     onRing(centre, radius + halfWidth, base),
                     onRing(centre, radius, tip)};
}

QImage pictureA()
{
    QImage img(570, 428, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(QColor(140, 140, 140));
    p.drawText(QPointF(14, 13),
               QStringLiteral("PLAN  \u00b7  BUILD  \u00b7  CHECK  \u00b7  ADJUST  \u2014  "
                              "four steps that keep the work turning, round after round"));

    const QPointF c(290, 140);
    const qreal r = 100;
    QPen pen(kBlue, 16, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);

    // {tail, head base, head tip}; gaps between arrows make them chase each other.
    // The ring is open at the bottom (60..135) so nothing blue lies under the box.
    const qreal arrows[4][3] = {{135, 170, 188}, {205, 245, 263}, {280, 322, 340}, {357, 400, 420}};
    for (int i = 0; i < 4; ++i) {
        QPainterPath path;
        if (i == 0) {
            // The long tail hangs straight down and turns into the ring
            // tangentially, so the arrow seems to climb up into the cycle.
            const QPointF join = onRing(c, r, 135);
            path.moveTo(244, 378);
            path.cubicTo(QPointF(244, 290), join + QPointF(0.707, 0.707) * 35, join);
            pen.setCapStyle(Qt::RoundCap);
        } else {
            pen.setCapStyle(Qt::FlatCap);
        }
        addArc(path, c, r, arrows[i][0], arrows[i][1]);
        p.strokePath(path, pen);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawPolygon(headOnRing(c, r, arrows[i][1], arrows[i][2], 22));
    }
    return img;
}

void drawMonitor(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawRoundedRect(QRectF(392, 182, 300, 250), 14, 14);

    p.setBrush(QColor(60, 60, 64));
    p.drawRect(QRectF(528, 410, 34, 50));
    p.drawEllipse(QRectF(480, 452, 130, 26));

    p.setBrush(QColor(38, 38, 42));
    p.drawRoundedRect(QRectF(378, 168, 300, 246), 10, 10);
    QLinearGradient screen(0, 184, 0, 396);
    screen.setColorAt(0, QColor(70, 130, 200));
    screen.setColorAt(1, QColor(25, 60, 120));
    p.setBrush(screen);
    p.drawRect(QRectF(394, 184, 268, 206));
    p.setBrush(QColor(235, 238, 242));
    p.drawRect(QRectF(420, 206, 150, 110));
    p.setBrush(QColor(90, 110, 140));
    for (int i = 0; i < 6; ++i)
        p.drawRect(QRectF(432, 226 + i * 14, 110 - (i % 3) * 22, 5));
    p.setBrush(QColor(200, 210, 225));
    p.drawRect(QRectF(590, 300, 56, 70));
    p.setBrush(QColor(120, 200, 120));
    p.drawEllipse(QRectF(522, 400, 6, 6));
}

void drawKeyboardAndMouse(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(215, 215, 208));
    p.drawPolygon(QPolygonF{{410, 486}, {660, 486}, {672, 522}, {398, 522}});
    p.setBrush(QColor(245, 245, 240));
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 16; ++col) {
            const qreal y = 490 + row * 8;
            const qreal slant = (y - 486) / 36 * 12;
            p.drawRect(QRectF(414 - slant + col * (15.3 + slant * 1.5 / 16), y, 12, 5));
        }
    p.setBrush(QColor(225, 225, 218));
    p.drawEllipse(QRectF(690, 498, 24, 34));
}

void drawPhone(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 20, 25));
    p.drawRoundedRect(QRectF(714, 456, 88, 50), 10, 10);
    p.drawRoundedRect(QRectF(706, 440, 104, 20), 10, 10);
    p.setBrush(QColor(235, 225, 215));
    p.drawEllipse(QRectF(738, 466, 40, 34));
    p.setBrush(QColor(110, 15, 18));
    p.drawEllipse(QRectF(751, 477, 14, 12));
}

void drawPrinter(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRect(QRectF(836, 380, 170, 92));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF{{858, 300}, {978, 300}, {968, 372}, {868, 372}});
    p.setBrush(QColor(200, 200, 195));
    p.drawRoundedRect(QRectF(826, 362, 186, 108), 8, 8);
    p.setBrush(QColor(165, 165, 160));
    p.drawRect(QRectF(846, 430, 146, 10));
    p.setBrush(QColor(250, 250, 248));
    p.drawRect(QRectF(856, 436, 126, 30));
    p.setBrush(QColor(60, 180, 80));
    p.drawEllipse(QRectF(990, 378, 8, 8));
}

QImage pictureB()
{
    QImage img(1024, 768, QImage::Format_RGB32);
    img.fill(kWall);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // Gentle shading below the desk line only, so the top-left stays flat.
    QLinearGradient dusk(0, 400, 0, 690);
    dusk.setColorAt(0, QColor(0, 0, 0, 0));
    dusk.setColorAt(1, QColor(0, 0, 0, 40));
    p.fillRect(QRectF(0, 400, 1024, 290), dusk);
    p.fillRect(QRectF(0, 676, 1024, 14), QColor(110, 62, 28));
    QLinearGradient floor(0, 690, 0, 768);
    floor.setColorAt(0, QColor(120, 110, 100));
    floor.setColorAt(1, QColor(150, 140, 128));
    p.fillRect(QRectF(0, 690, 1024, 78), floor);

    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRect(QRectF(352, 560, 660, 150));
    p.setBrush(QColor(196, 160, 112));
    p.drawPolygon(QPolygonF{{340, 462}, {1010, 462}, {1024, 530}, {318, 530}});
    p.setBrush(QColor(150, 112, 70));
    p.drawRect(QRectF(318, 530, 706, 30));
    p.setBrush(QColor(120, 88, 54));
    p.drawRect(QRectF(336, 560, 28, 150));
    p.drawRect(QRectF(980, 560, 28, 150));

    drawMonitor(p);
    drawKeyboardAndMouse(p);
    drawPhone(p);
    drawPrinter(p);
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    // Text needs a font database, which needs a platform; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QDir out(QString::fromLocal8Bit(argv[1]));
    const bool ok = pictureA().save(out.filePath(QStringLiteral("picture_a.jpg")), "JPEG", 90)
                    && pictureB().save(out.filePath(QStringLiteral("picture_b.jpg")), "JPEG", 90);
    if (!ok)
        std::fprintf(stderr, "could not write the pictures into %s\n", argv[1]);
    return ok ? 0 : 1;
}
