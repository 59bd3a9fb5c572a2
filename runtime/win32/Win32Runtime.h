#pragma once

#include "PictureDecoder.h"
#include "runtime/CommonRuntime.h"

#include <windows.h>

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rt {

// The forms runtime on the Win32 API. It builds the window from the layout in
// device pixels (the manifest makes the process DPI aware, so the system never
// scales it) and converts to twips in one place. Handlers run inside
// dispatch(), which turns an escaped error into a report and the end of the
// program. One object per window: the window procedure finds it through
// GWLP_USERDATA.
class Win32Runtime : public CommonRuntime {
public:
    // Builds the window, hidden. Throws RuntimeError when it cannot.
    explicit Win32Runtime(HINSTANCE instance);
    ~Win32Runtime() override;

    Win32Runtime(const Win32Runtime &) = delete;
    Win32Runtime &operator=(const Win32Runtime &) = delete;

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
    bool start(int showCommand);
    // start() and then the message loop; the program's exit status.
    int run(int showCommand);

    HWND handle(window::Control control) const { return m_windows[control.index]; }

    // How an error is shown to the user; tests replace the message box.
    std::function<void(const std::wstring &message)> showError;

protected:
    void bindLoad(std::function<void()> handler) override;
    void bindClick(window::Control button, std::function<void()> handler) override;
    void reportError(const std::string &message) override;
    void finish(int status) override;

private:
    struct ComApartment {
        ComApartment();
        ~ComApartment();
        bool initialised = false;
    };

    static LRESULT CALLBACK formProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK pictureProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void paintPicture(HWND window);

    // One small handler per message of the form.
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void onPaint();
    void onDrawLabel(const DRAWITEMSTRUCT &item);
    void onCommand(int id, int code);
    void onActivate(bool active);
    void onClose();

    void registerClasses();
    void build();
    void createForm(const window::ControlSpec &row);
    HWND createChild(window::Control control, HWND container);
    void destroy();
    void drawLines(HDC dc, std::size_t above, POINT origin) const;
    bool preTranslate(const MSG &message);
    void moveFocus(bool backwards);
    void restoreFocus();

    HWND checkedWindow(window::Control control, const char *property) const;
    RECT rectInContainer(HWND handle) const;
    const win32::Bitmap &picture(window::Picture which);

    HINSTANCE m_instance;
    ComApartment m_com;
    HWND m_form = nullptr;
    HFONT m_font = nullptr;
    std::array<HWND, window::layout.size()> m_windows{};
    std::array<std::function<void()>, window::layout.size()> m_clicks{};
    std::function<void()> m_load;
    std::map<window::Picture, win32::Bitmap> m_pictures;
    std::vector<HWND> m_tabOrder;
    HWND m_lastFocus = nullptr;
    float m_perPixelX = 15.0f; // the factors the window was laid out with
    float m_perPixelY = 15.0f;
};

// When the window itself cannot be built there is no runtime to report
// through: the same message box and stderr line, and status 1.
int reportStartFailure(const std::exception &error);

// The entry point: the one window is the start-up object. The runtime makes
// it, binds its handlers, raises its load event and runs until it ends.
template <class Form> int start(HINSTANCE instance, int showCommand)
{
    std::optional<Win32Runtime> runtime;
    try {
        runtime.emplace(instance);
    } catch (const std::exception &error) {
        return reportStartFailure(error);
    }
    std::optional<Form> form;
    if (!runtime->dispatch([&] { form.emplace(*runtime); }))
        return *runtime->exitStatus();
    return runtime->run(showCommand);
}

} // namespace rt
