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
    // Builds the window, hidden; show() shows it with this ShowWindow command.
    // Throws RuntimeError when it cannot.
    Win32Runtime(HINSTANCE instance, int showCommand);
    ~Win32Runtime() override;

    Win32Runtime(const Win32Runtime &) = delete;
    Win32Runtime &operator=(const Win32Runtime &) = delete;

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

    HWND handle(window::Control control) const { return m_windows[control.index]; }

    // How an error is shown to the user; tests replace the message box.
    std::function<void(const std::wstring &message)> showError;

protected:
    void bindClick(window::Control button, std::function<void()> handler) override;
    void show(window::Control firstFocus) override;
    int eventLoop() override;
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

    HWND checkedWindow(window::Control control, Property property) const;
    RECT rectInContainer(HWND handle) const;
    const win32::Bitmap &picture(window::Picture which);

    HINSTANCE m_instance;
    ComApartment m_com;
    HWND m_form = nullptr;
    HFONT m_font = nullptr;
    std::array<HWND, window::layout.size()> m_windows{};
    std::array<std::function<void()>, window::layout.size()> m_clicks{};
    std::map<window::Picture, win32::Bitmap> m_pictures;
    std::vector<HWND> m_tabOrder;
    HWND m_lastFocus = nullptr;
    int m_showCommand;
};

// The entry point: the one window is the start-up object. When the window
// itself cannot be built there is no runtime to report through: the same
// error line and message box, and status 1.
int reportStartFailure(const std::exception &error);

template <class Form> int start(HINSTANCE instance, int showCommand)
{
    std::optional<Win32Runtime> runtime;
    try {
        runtime.emplace(instance, showCommand);
    } catch (const std::exception &error) {
        return reportStartFailure(error);
    }
    return execute<Form>(*runtime);
}

} // namespace rt
