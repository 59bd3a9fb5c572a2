#pragma once

#include "runtime/CommonRuntime.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace rt {

class FrameExtents;

// The forms runtime on Qt Widgets. It builds the window from the layout,
// measures in device pixels (Qt's own high-DPI scaling is switched off before
// the application exists, see QtApplication) and converts to twips in one
// place. Handlers run inside dispatch(), which turns an escaped error into a
// report and the end of the program.
class QtRuntime : public CommonRuntime {
public:
    QtRuntime();
    ~QtRuntime() override;

    float twipsPerPixelX() override;
    float twipsPerPixelY() override;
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

    // Raises the load event, then shows the window with the focus on the
    // first control in tab order. False when the program ended on the way.
    bool start();
    // start() and then the event loop; the program's exit status.
    int run();

    QWidget *widget(window::Control control) const { return m_widgets[control.index]; }

    // How an error is shown to the user; tests replace the message box.
    std::function<void(const QString &message)> showError;

protected:
    void bindLoad(std::function<void()> handler) override;
    void bindClick(window::Control button, std::function<void()> handler) override;
    void reportError(const std::string &message) override;
    void finish(int status) override;

private:
    void build();
    QWidget *checkedWidget(window::Control control, const char *property) const;
    QPoint pixelPoint(int x, int y, float perPixelX, float perPixelY) const;

    std::unique_ptr<QWidget> m_form;
    std::array<QPointer<QWidget>, window::layout.size()> m_widgets{};
    std::unique_ptr<FrameExtents> m_frame;
    QPointer<QWidget> m_firstFocus;
    std::function<void()> m_load;
};

} // namespace rt
