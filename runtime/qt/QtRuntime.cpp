#include "QtRuntime.h"

#include "LineItem.h"
#include "PictureBox.h"
#include "PictureTiles.h"
#include "ReportCopy.h"
#include "Trace.h"
#include "WindowSystemChoice.h"
#include "runtime/Errors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

namespace rt::qt {

using window::Control;
using window::Kind;

namespace {

QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// 8 points, sized so that every report text fits its label whole at every
// DPI: the font scales with the DPI just as the twips rectangles do. It is
// fixed in pixels at the run's DPI, as the rectangles are: Qt would resolve
// points again at a DPI that changes while the program runs.
QFont defaultFont(double dotsPerInch)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, qRound(8.0 * dotsPerInch / 72.0)));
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

} // namespace

QtRuntime::QtRuntime() : showError([](const QString &message) {
    QMessageBox::critical(nullptr, QStringLiteral("coordboard"), message);
})
{
    const trace::Span span("build");
    m_system = chooseWindowSystem();
    const WindowSystem::DotsPerInch dpi = m_system->dotsPerInch();
    takeScale(dpi.x, dpi.y, m_system->devicePixelsPerPixel());
    m_dpiSource = dpi.source;
    m_desktopDpi = dpi.desktopValue;

    // Each widget goes to the bottom of its siblings as it is made, so the
    // table's order (topmost first) becomes the stacking order.
    for (std::size_t i = 0; i < window::layout.size(); ++i) {
        const window::ControlSpec &spec = window::layout[i];
        QWidget *widget = nullptr;
        switch (spec.kind) {
        case Kind::Form:
            makeForm(spec);
            m_widgets[i] = m_form.get();
            continue;
        case Kind::Button:
            widget = makeButton(spec);
            break;
        case Kind::PictureBox:
            widget = makePictureBox(spec);
            break;
        case Kind::Label:
            widget = makeLabel(spec);
            break;
        case Kind::Line:
            widget = makeLine(spec);
            break;
        }
        widget->setObjectName(qText(spec.name));
        widget->lower();
        m_widgets[i] = widget;
    }

    showPictures();

    for (std::size_t i = 1; i < window::tabOrder.size(); ++i)
        QWidget::setTabOrder(widget(window::tabOrder[i - 1]), widget(window::tabOrder[i]));

    // The window is complete: its frame is learnt now, once, so that reading
    // the outer size neither shows the window nor waits.
    m_frame = m_system->learnFrame(m_form.get());
    m_clientAtStart = m_form->size();
}

QtRuntime::~QtRuntime() = default;

QRect QtRuntime::pixelRect(const window::Rect &rect) const
{
    return QRect(pixelsX(Twips(float(rect.left))), pixelsY(Twips(float(rect.top))),
                 pixelsX(Twips(float(rect.width))), pixelsY(Twips(float(rect.height))));
}

// Each box is given the part of its picture it can ever show: boxes never
// change size and draw their picture unscaled from the client corner, cut
// off at the client edge. A picture shown in two boxes is given to both at
// the larger's size.
void QtRuntime::showPictures()
{
    const trace::Span span("pictures");
    std::map<window::Picture, QSize> visible;
    for (const window::ControlSpec &spec : window::layout) {
        if (spec.kind != Kind::PictureBox || spec.picture == window::Picture::None)
            continue;
        const QSize client = pixelRect(spec.rect).size() - QSize(2, 2) * PictureBox::borderWidth;
        visible[spec.picture] = visible[spec.picture].expandedTo((QSizeF(client) * devicePixelsPerPixel()).toSize());
    }
    for (std::size_t i = 0; i < window::layout.size(); ++i) {
        const window::ControlSpec &spec = window::layout[i];
        if (spec.kind == Kind::PictureBox && spec.picture != window::Picture::None)
            static_cast<PictureBox *>(m_widgets[i].data())
                ->setPicture(TiledPicture::of(spec.picture), visible[spec.picture], devicePixelsPerPixel());
    }
}

// Children of a picture box go into its client area, inside the border.
QWidget *QtRuntime::container(const window::ControlSpec &spec) const
{
    QWidget *container = m_widgets[window::find(spec.container)->index];
    if (auto *box = qobject_cast<PictureBox *>(container))
        return box->client();
    return container;
}

void QtRuntime::makeForm(const window::ControlSpec &spec)
{
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleWindow), true);
    Q_UNUSED(factoryInstalled)
    m_form = std::make_unique<QWidget>();
    m_form->setObjectName(qText(spec.name));
    m_form->setWindowTitle(qText(spec.caption));
    // The font's pixels are Qt's.
    m_form->setFont(defaultFont(dotsPerInchY() / devicePixelsPerPixel()));
    m_form->resize(pixelRect(spec.rect).size());
    // A system asked for the frame answers while the rest is built.
    m_system->windowMade(m_form.get());
    new ReportCopy(m_form.get(), [this](ReportFormat format) -> std::optional<QString> {
        const std::optional<std::string> text = reportText(format, "\n");
        return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
    });
}

QWidget *QtRuntime::makeButton(const window::ControlSpec &spec)
{
    auto *button = new QPushButton(qText(spec.caption), container(spec));
    // Enter clicks the focused button, as Space does.
    button->setAutoDefault(true);
    button->setGeometry(pixelRect(spec.rect));
    return button;
}

QWidget *QtRuntime::makePictureBox(const window::ControlSpec &spec)
{
    auto *box = new PictureBox(pixelRect(spec.rect), container(spec));
    // A picture has no text of its own for a screen reader to say.
    box->setAccessibleName(qText(spec.name));
    return box;
}

QWidget *QtRuntime::makeLabel(const window::ControlSpec &spec)
{
    auto *label = new QLabel(qText(spec.caption), container(spec));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(pixelRect(spec.rect));
    return label;
}

QWidget *QtRuntime::makeLine(const window::ControlSpec &spec)
{
    const auto point = [this](window::Point p) {
        return QPoint(pixelsX(Twips(float(p.x))), pixelsY(Twips(float(p.y))));
    };
    return new LineItem(point(spec.line.from), point(spec.line.to), container(spec));
}

Twips QtRuntime::screenWidth()
{
    return toTwips(m_system->monitor(false).pixels.width(), twipsPerPixelX());
}

Twips QtRuntime::screenHeight()
{
    return toTwips(m_system->monitor(false).pixels.height(), twipsPerPixelY());
}

QWidget *QtRuntime::checkedWidget(Control control, Property property) const
{
    requireProperty(control, property);
    return m_widgets[control.index];
}

Twips QtRuntime::left(Control control)
{
    QWidget *widget = checkedWidget(control, Property::Left);
    return twipsX(widget == m_form.get() ? m_form->frameGeometry().x() : widget->x());
}

Twips QtRuntime::top(Control control)
{
    QWidget *widget = checkedWidget(control, Property::Top);
    return twipsY(widget == m_form.get() ? m_form->frameGeometry().y() : widget->y());
}

Twips QtRuntime::width(Control control)
{
    QWidget *widget = checkedWidget(control, Property::Width);
    return widget == m_form.get() ? formWidth() : twipsX(widget->width());
}

Twips QtRuntime::height(Control control)
{
    QWidget *widget = checkedWidget(control, Property::Height);
    return widget == m_form.get() ? formHeight() : twipsY(widget->height());
}

// Where the window system draws a frame it tells nothing of, the outer size
// is unknown and reads as NaN: no number would be true.
Twips QtRuntime::formWidth()
{
    if (!m_frame.isKnown())
        return Twips(std::numeric_limits<float>::quiet_NaN());
    return twipsX(m_form->width() + m_frame.margins().left() + m_frame.margins().right());
}

Twips QtRuntime::formHeight()
{
    if (!m_frame.isKnown())
        return Twips(std::numeric_limits<float>::quiet_NaN());
    return twipsY(m_form->height() + m_frame.margins().top() + m_frame.margins().bottom());
}

// The client is asked for what is left of the outer size inside the frame
// (all of it, where the frame is unknown); the window system says what it
// keeps of that. Writing back the NaN an unknown outer size reads gives the
// client the size it had when the window was built.
void QtRuntime::setFormWidth(Twips width)
{
    if (!m_frame.isKnown() && std::isnan(width.value()))
        return m_form->resize(m_clientAtStart.width(), m_form->height());
    const QMargins frame = m_frame.isKnown() ? m_frame.margins() : QMargins();
    const int client = pixelsX(width) - frame.left() - frame.right();
    resizeClient(QSize(client, m_form->height()));
}

void QtRuntime::setFormHeight(Twips height)
{
    if (!m_frame.isKnown() && std::isnan(height.value()))
        return m_form->resize(m_form->width(), m_clientAtStart.height());
    const QMargins frame = m_frame.isKnown() ? m_frame.margins() : QMargins();
    const int client = pixelsY(height) - frame.top() - frame.bottom();
    resizeClient(QSize(m_form->width(), client));
}

void QtRuntime::resizeClient(QSize requested)
{
    const QSize kept = m_system->keptClientSize(m_form.get(), requested);
    if (requested.width() < kept.width())
        m_smallest.setWidth(kept.width());
    if (requested.height() < kept.height())
        m_smallest.setHeight(kept.height());
    m_form->resize(kept);
}

void QtRuntime::setCaption(Control control, std::string_view text)
{
    static_cast<QLabel *>(checkedWidget(control, Property::Caption))->setText(qText(text));
}

std::string QtRuntime::caption(Control label) const
{
    return static_cast<const QLabel *>(m_widgets[label.index].data())->text().toStdString();
}

PlatformFacts QtRuntime::platformFacts()
{
    const double scale = devicePixelsPerPixel();
    const auto device = [scale](int pixels) { return int(std::lround(pixels * scale)); };
    const WindowSystem::Monitor monitor = m_system->monitor(true);

    PlatformFacts facts;
    facts.platform = QGuiApplication::platformName().toStdString();
    facts.toolkit = "Qt " + std::string(qVersion());
    facts.dpi = {dotsPerInchX() / scale, dotsPerInchY() / scale, m_dpiSource, m_desktopDpi, scale,
                 m_system->scaleSource()};
    if (monitor.millimetres.width() > 0 && monitor.millimetres.height() > 0) {
        facts.dpi.physicalX = monitor.pixels.width() * 25.4 / monitor.millimetres.width();
        facts.dpi.physicalY = monitor.pixels.height() * 25.4 / monitor.millimetres.height();
    }
    facts.monitor = {monitor.name,         monitor.pixels.x(),    monitor.pixels.y(),
                     monitor.pixels.width(), monitor.pixels.height(), monitor.chosen, monitor.placed};
    facts.manager = m_system->manager();
    if (m_frame.isKnown()) {
        const QMargins &m = m_frame.margins();
        facts.frame = {PlatformFacts::Frame::Margins{device(m.left()), device(m.top()), device(m.right()),
                                                     device(m.bottom())},
                       m_frame.source()};
    } else {
        facts.frame = {std::nullopt, m_frame.unknownBecause()};
    }
    if (m_smallest.width() > 0 && m_smallest.height() > 0) {
        facts.smallestClient = PlatformFacts::Smallest{device(m_smallest.width()), device(m_smallest.height())};
        facts.smallestSource = m_system->smallestSource();
    }
    return facts;
}

void QtRuntime::describeLabels()
{
    const std::vector<std::string> descriptions = labelDescriptions();
    for (std::size_t i = 0; i < descriptions.size(); ++i) {
        const QString text = QString::fromStdString(descriptions[i]);
        QWidget *label = widget(window::reportLabels[i]);
        label->setToolTip(text);
        label->setAccessibleDescription(text);
    }
}

void QtRuntime::bindClick(Control button, std::function<void()> handler)
{
    auto *widget = static_cast<QPushButton *>(m_widgets[button.index].data());
    QObject::connect(widget, &QPushButton::clicked, m_form.get(), [this, handler = std::move(handler)] {
        if (dispatch(handler))
            describeLabels();
    });
}

void QtRuntime::show(Control firstFocus)
{
    {
        const trace::Span span("show");
        m_system->loadEnded(m_form.get());
        m_system->place(m_form.get());
        m_form->show();
        // Off the way to the first frame: the descriptions ask the system
        // for the monitor again, and nobody can hover before the window is up.
        QTimer::singleShot(0, m_form.get(), [this] { describeLabels(); });
    }
    m_shown = true;
    widget(firstFocus)->setFocus(Qt::OtherFocusReason);
}

int QtRuntime::eventLoop()
{
    trace::mark("event-loop");
    return QApplication::exec();
}

void QtRuntime::reportError(const std::string &message)
{
    // A load that fails leaves no window behind its message, also where the
    // window was shown early for its frame (WindowSystem::learnFrame) and
    // would be drawn, half filled, by the message box's event loop.
    if (!m_shown) {
        m_form->hide();
        m_system->loadEnded(m_form.get());
    }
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

} // namespace rt::qt
