#include "PictureBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace rt::qt {
namespace {

class PictureClient : public QWidget {
public:
    explicit PictureClient(PictureBox *box) : QWidget(box), m_box(box) {}

    TiledPicture picture;
    QSize part;
    qreal ratio = 1;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QStylePainter painter(this);
        // The client is opaque: where it is larger than the picture (at
        // higher DPIs) nothing else paints, so the box's background goes there.
        const QSize shown = part.boundedTo(picture.size());
        const QRegion beyond = QRegion(rect()) - QRect(QPoint(0, 0), (QSizeF(shown) / ratio).toSize());
        for (const QRect &region : beyond)
            painter.fillRect(region, palette().color(QPalette::Window));
        // Drawn in device pixels, as Qt draws a pixmap of this ratio.
        painter.save();
        painter.scale(1 / ratio, 1 / ratio);
        const QRect exposed = QRectF(QRectF(event->rect()).topLeft() * ratio, QSizeF(event->rect().size()) * ratio)
                                  .toAlignedRect();
        picture.draw(painter, shown, exposed);
        painter.restore();
        if (m_box->hasFocus()) {
            // The picture fills the box, so the focus mark goes just inside
            // the client edge where keyboard users look for it.
            QStyleOptionFocusRect option;
            option.initFrom(m_box);
            option.rect = rect();
            option.backgroundColor = palette().color(QPalette::Window);
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
        }
    }

private:
    PictureBox *m_box;
};

// Without this a QFrame reaches assistive technology as a window frame.
QAccessibleInterface *accessiblePictureBox(const QString &className, QObject *object)
{
    if (className == QLatin1String(PictureBox::staticMetaObject.className()) && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    return nullptr;
}

} // namespace

PictureBox::PictureBox(const QRect &geometry, QWidget *parent) : QFrame(parent), m_client(new PictureClient(this))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(borderWidth);
    setGeometry(geometry);
    // A hidden widget gets no resize event until it is shown, and children
    // are placed (and read back) before that.
    m_client->setGeometry(contentsRect());
    setFocusPolicy(Qt::StrongFocus);
    static const bool factoryInstalled = (QAccessible::installFactory(accessiblePictureBox), true);
    Q_UNUSED(factoryInstalled)
    setAccessibleDescription(QStringLiteral("picture box"));
    // The client paints every pixel inside the border itself.
    m_client->setAttribute(Qt::WA_OpaquePaintEvent);
    m_client->setAutoFillBackground(false);
}

void PictureBox::setPicture(const TiledPicture &picture, QSize part, qreal ratio)
{
    auto *client = static_cast<PictureClient *>(m_client);
    client->picture = picture;
    client->part = part;
    client->ratio = ratio;
    m_client->update();
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_client->setGeometry(contentsRect());
}

void PictureBox::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    m_client->update();
}

void PictureBox::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    m_client->update();
}

} // namespace rt::qt
