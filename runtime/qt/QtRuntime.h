#pragma once

#include "Frame.h"
#include "runtime/CommonRuntime.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace rt::qt {

class WindowSystem;

// The forms runtime on Qt Widgets. It builds the window from the layout in
// Qt's pixels, which are device pixels (Qt's own high-DPI scaling is
// switched off before the application exists, see QtApplication) or, on a
// scaled Wayland output, squares of them; conversions to and from twips go
// through the shared scale of the run. What differs between window systems
// is asked of the one WindowSystem chosen when the runtime is built.
class QtRuntime : public CommonRuntime {
public:
    // Builds the window, hidden. Throws RuntimeError when it cannot (no
    // screen, a DPI that gives no window the system can hold).
    QtRuntime();
    ~QtRuntime() override;

    Twips screenWidth() override;
    Twips screenHeight() override;

    Twips left(window::Control control) override;
    Twips top(window::Control control) override;
    Twips width(window::Control control) override;
    Twips height(window::Control control) override;

    Twips formWidth() override;
    Twips formHeight() override;
    void setFormWidth(Twips width) override;
    void setFormHeight(Twips height) override;

    void setCaption(window::Control label, std::string_view text) override;

    QWidget *widget(window::Control control) const { return m_widgets[control.index]; }

    // How an error is shown to the user; tests replace the message box.
    std::function<void(const QString &message)> showError;

protected:
    void bindClick(window::Control button, std::function<void()> handler) override;
    void show(window::Control firstFocus) override;
    int eventLoop() override;
    void reportError(const std::string &message) override;
    void finish(int status) override;
    std::string caption(window::Control label) const override;
    PlatformFacts platformFacts() override;

private:
    // A layout rectangle in Qt's pixels.
    QRect pixelRect(const window::Rect &rect) const;
    QWidget *container(const window::ControlSpec &spec) const;
    QWidget *checkedWidget(window::Control control, Property property) const;
    // Asks the window system for this client size; notes what it kept of a
    // smaller one.
    void resizeClient(QSize requested);
    // Each report label's tooltip and accessible description say its
    // meaning and source, as the labels read now.
    void describeLabels();

    void makeForm(const window::ControlSpec &spec);
    QWidget *makeButton(const window::ControlSpec &spec);
    QWidget *makePictureBox(const window::ControlSpec &spec);
    void showPictures();
    QWidget *makeLabel(const window::ControlSpec &spec);
    QWidget *makeLine(const window::ControlSpec &spec);

    std::unique_ptr<QWidget> m_form;
    std::array<QPointer<QWidget>, window::layout.size()> m_widgets{};
    std::unique_ptr<WindowSystem> m_system;
    // The DPI as taken for the run, with its source.
    std::string m_dpiSource;
    std::string m_desktopDpi;
    Frame m_frame = Frame::unknown("window frame not learnt");
    // The client size kept where a write asked for less, in Qt's pixels.
    QSize m_smallest;
    // The client's size once the window was built and its frame learnt.
    QSize m_clientAtStart;
    bool m_shown = false;
};

} // namespace rt::qt
