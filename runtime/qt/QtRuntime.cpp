#include "QtRuntime.h"

#include "FrameExtents.h"
#include "LineItem.h"
#include "PictureBox.h"
#include "Trace.h"
#include "runtime/Errors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <vector>

namespace rt {

using window::Control;
using window::Kind;

namespace {

// The one conversion between twips and device pixels. Ties go to the even
// pixel, as the quotient rule rounds.
int toPixels(float twips, float perPixel)
{
    return static_cast<int>(std::nearbyint(double(twips) / double(perPixel)));
}

Twips toTwips(int pixels, float perPixel)
{
    return Twips(static_cast<float>(double(pixels) * double(perPixel)));
}

QScreen *screen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw RuntimeError("The screen cannot be read: no screen is connected");
    return screen;
}

QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Sized so that every report text fits its label whole at every DPI: point
// sizes scale with the DPI just as the twips rectangles do.
QFont defaultFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.0);
    return font;
}

// A plain QWidget reaches assistive technology as a filler even when it is a
// top-level window, and screen readers look for windows among frames.
QAccessibleInterface *accessibleWindow(const QString &className, QObject *object)
{
    if (className == QLatin1String("QWidget") && object && object->isWidgetType()
        && static_cast<QWidget *>(object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

// The part of each picture that can ever be seen: boxes never change size and
// draw their picture unscaled from the client corner, cut off at the client
// edge. A picture shown in two boxes is decoded once, for the larger.
std::map<window::Picture, QSize> visibleParts(float perPixelX, float perPixelY)
{
    std::map<window::Picture, QSize> parts;
    for (const window::ControlSpec &spec : window::layout) {
        if (spec.kind != Kind::PictureBox)
            continue;
        const int border = 2 * PictureBox::borderWidth;
        const QSize client(toPixels(float(spec.rect.width), perPixelX) - border,
                           toPixels(float(spec.rect.height), perPixelY) - border);
        parts[spec.picture] = parts[spec.picture].expandedTo(client);
    }
    return parts;
}

// The JPEG decoder stops after the last row of the clip and keeps only its
// columns: at 96 dpi that is a fifth of picture B, and a third of the memory
// of both.
std::map<window::Picture, QImage> decodeVisibleParts(const std::map<window::Picture, QSize> &parts)
{
    std::map<window::Picture, QImage> images;
    for (const auto &[which, visible] : parts) {
        const trace::Span span(which == window::Picture::A ? "decode-a" : "decode-b");
        QImageReader reader(which == window::Picture::A ? QStringLiteral(":/pictures/picture_a.jpg")
                                                        : QStringLiteral(":/pictures/picture_b.jpg"));
        reader.setClipRect(QRect(QPoint(), visible).intersected(QRect(QPoint(), reader.size())));
        images.emplace(which, reader.read());
    }
    return images;
}

} // namespace

QtRuntime::QtRuntime() : showError([](const QString &message) {
    QMessageBox::critical(nullptr, QStringLiteral("coordboard"), message);
})
{
    build();
}

QtRuntime::~QtRuntime() = default;

QPoint QtRuntime::pixelPoint(int x, int y, float perPixelX, float perPixelY) const
{
    return {toPixels(float(x), perPixelX), toPixels(float(y), perPixelY)};
}

// One loop over the layout. Each widget goes to the bottom of its siblings as
// it is made, so the table's order (topmost first) becomes the stacking order.
void QtRuntime::build()
{
    const trace::Span span("build");
    const QScreen *primary = QGuiApplication::primaryScreen();
    const float perPixelX = primary ? float(1440.0 / primary->logicalDotsPerInchX()) : 15.0f;
    const float perPixelY = primary ? float(1440.0 / primary->logicalDotsPerInchY()) : 15.0f;

    // The pictures decode on a second thread while the widgets are made (the
    // first button's text alone waits milliseconds for the accessibility bus).
    // A QPixmap belongs to the GUI thread: the images become pixmaps here.
    auto decoding = std::async(std::launch::async, decodeVisibleParts, visibleParts(perPixelX, perPixelY));
    std::vector<std::pair<PictureBox *, window::Picture>> boxes;

    std::vector<std::pair<int, QWidget *>> tabOrder;
    for (std::size_t i = 0; i < window::layout.size(); ++i) {
        const window::ControlSpec &spec = window::layout[i];
        const QPoint corner = pixelPoint(spec.rect.left, spec.rect.top, perPixelX, perPixelY);
        const QSize size(toPixels(float(spec.rect.width), perPixelX), toPixels(float(spec.rect.height), perPixelY));

        if (spec.kind == Kind::Form) {
            static const bool factoryInstalled = (QAccessible::installFactory(accessibleWindow), true);
            Q_UNUSED(factoryInstalled)
            m_form = std::make_unique<QWidget>();
            m_form->setObjectName(qText(spec.name));
            m_form->setWindowTitle(qText(spec.caption));
            m_form->setFont(defaultFont());
            m_form->resize(size);
            // Ask for the frame now: the manager answers while the rest is built.
            m_frame = std::make_unique<FrameExtents>(m_form.get());
            m_widgets[i] = m_form.get();
            continue;
        }

        QWidget *container = m_widgets[window::find(spec.container)->index];
        if (auto *box = qobject_cast<PictureBox *>(container))
            container = box->client();

        QWidget *widget = nullptr;
        switch (spec.kind) {
        case Kind::Form:
            break;
        case Kind::Button: {
            auto *button = new QPushButton(qText(spec.caption), container);
            // Enter clicks the focused button, as Space does.
            button->setAutoDefault(true);
            widget = button;
            break;
        }
        case Kind::PictureBox: {
            auto *box = new PictureBox(QRect(corner, size), container);
            boxes.emplace_back(box, spec.picture);
            // A picture has no text of its own for a screen reader to say.
            box->setAccessibleName(qText(spec.name));
            widget = box;
            break;
        }
        case Kind::Label: {
            auto *label = new QLabel(qText(spec.caption), container);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            widget = label;
            break;
        }
        case Kind::Line:
            widget = new LineItem(corner, pixelPoint(spec.x2(), spec.y2(), perPixelX, perPixelY), container);
            break;
        }
        widget->setObjectName(qText(spec.name));
        if (spec.kind != Kind::Line)
            widget->setGeometry(QRect(corner, size));
        widget->lower();
        if (spec.takesFocus())
            tabOrder.emplace_back(spec.tabIndex, widget);
        m_widgets[i] = widget;
    }

    std::map<window::Picture, QPixmap> pictures;
    for (auto &[which, image] : decoding.get())
        pictures.emplace(which, QPixmap::fromImage(std::move(image)));
    for (const auto &[box, which] : boxes)
        box->setPicture(pictures[which]);

    std::sort(tabOrder.begin(), tabOrder.end());
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
    if (!tabOrder.empty())
        m_firstFocus = tabOrder.front().second;
}

float QtRuntime::twipsPerPixelX()
{
    return float(1440.0 / screen()->logicalDotsPerInchX());
}

float QtRuntime::twipsPerPixelY()
{
    return float(1440.0 / screen()->logicalDotsPerInchY());
}

Twips QtRuntime::screenWidth()
{
    return toTwips(screen()->geometry().width(), twipsPerPixelX());
}

Twips QtRuntime::screenHeight()
{
    return toTwips(screen()->geometry().height(), twipsPerPixelY());
}

QWidget *QtRuntime::checkedWidget(Control control, const char *property) const
{
    const window::ControlSpec &spec = control.spec();
    QWidget *widget = m_widgets[control.index];
    if (spec.kind == Kind::Line || !widget)
        throw RuntimeError(quoted(spec.name) + " has no property " + property);
    return widget;
}

Twips QtRuntime::left(Control control)
{
    QWidget *widget = checkedWidget(control, "Left");
    const int x = widget == m_form.get() ? m_form->frameGeometry().x() : widget->x();
    return toTwips(x, twipsPerPixelX());
}

Twips QtRuntime::top(Control control)
{
    QWidget *widget = checkedWidget(control, "Top");
    const int y = widget == m_form.get() ? m_form->frameGeometry().y() : widget->y();
    return toTwips(y, twipsPerPixelY());
}

Twips QtRuntime::width(Control control)
{
    QWidget *widget = checkedWidget(control, "Width");
    return widget == m_form.get() ? formWidth() : toTwips(widget->width(), twipsPerPixelX());
}

Twips QtRuntime::height(Control control)
{
    QWidget *widget = checkedWidget(control, "Height");
    return widget == m_form.get() ? formHeight() : toTwips(widget->height(), twipsPerPixelY());
}

Twips QtRuntime::formWidth()
{
    const QMargins frame = m_frame->margins();
    return toTwips(m_form->width() + frame.left() + frame.right(), twipsPerPixelX());
}

Twips QtRuntime::formHeight()
{
    const QMargins frame = m_frame->margins();
    return toTwips(m_form->height() + frame.top() + frame.bottom(), twipsPerPixelY());
}

// The client keeps at least one pixel each way: that is the smallest window
// the window system allows here, and Qt unmaps a shown window sized to zero.
void QtRuntime::setFormWidth(Twips width)
{
    const QMargins frame = m_frame->margins();
    const int client = toPixels(width.value(), twipsPerPixelX()) - frame.left() - frame.right();
    m_form->resize(std::max(1, client), m_form->height());
}

void QtRuntime::setFormHeight(Twips height)
{
    const QMargins frame = m_frame->margins();
    const int client = toPixels(height.value(), twipsPerPixelY()) - frame.top() - frame.bottom();
    m_form->resize(m_form->width(), std::max(1, client));
}

void QtRuntime::setCaption(Control control, std::string_view text)
{
    auto *label = qobject_cast<QLabel *>(m_widgets[control.index]);
    if (!label)
        throw RuntimeError(quoted(control.spec().name) + " has no property Caption");
    label->setText(qText(text));
}

void QtRuntime::bindLoad(std::function<void()> handler)
{
    m_load = std::move(handler);
}

void QtRuntime::bindClick(Control button, std::function<void()> handler)
{
    auto *widget = static_cast<QPushButton *>(m_widgets[button.index].data());
    QObject::connect(widget, &QPushButton::clicked, m_form.get(),
                     [this, handler = std::move(handler)] { dispatch(handler); });
}

void QtRuntime::reportError(const std::string &message)
{
    std::fprintf(stderr, "coordboard: error: %s\n", message.c_str());
    std::fflush(stderr);
    if (showError)
        showError(QString::fromStdString(message));
}

void QtRuntime::finish(int status)
{
    m_form->hide();
    // Outside the event loop (during the load) run() returns the status
    // itself; asking a loop that is not running to quit would stop the next
    // one before it starts.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(status);
}

bool QtRuntime::start()
{
    {
        const trace::Span span("report");
        if (m_load && !dispatch(m_load))
            return false;
    }
    {
        const trace::Span span("show");
        m_form->show();
    }
    if (m_firstFocus)
        m_firstFocus->setFocus(Qt::OtherFocusReason);
    return true;
}

int QtRuntime::run()
{
    if (!start())
        return *exitStatus();
    trace::mark("event-loop");
    const int status = QApplication::exec();
    return exitStatus().value_or(status);
}

} // namespace rt
