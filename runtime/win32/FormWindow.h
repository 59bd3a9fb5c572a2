#pragma once

#include "FocusChain.h"
#include "FormSurface.h"
#include "WindowProcedure.h"
#include "window/Layout.h"

#include <windows.h>

#include <functional>
#include <string>

namespace rt::win32 {

struct AccessibilityLibraries;
class FormAccessible;

// The form's window: one window procedure, one small handler per message,
// the state in this object (found through GWLP_USERDATA from WM_NCCREATE
// until WM_NCDESTROY). What a message means for the program goes to the
// runtime through the callbacks.
class FormWindow {
public:
    struct Callbacks {
        // Makes the child windows during WM_CREATE; an exception fails the creation.
        std::function<void(HWND form)> build;
        // The control that sent a command (a button click).
        std::function<void(HWND control)> clicked;
        // The close box, Alt+F4 or WM_CLOSE.
        std::function<void()> closed;
        // A context menu asked for on the form or any control on it, at this
        // screen position (-1, -1 from the keyboard).
        std::function<void(LPARAM position)> contextMenu;
        // A mouse move or button message over the form's own client area.
        std::function<void(UINT message, WPARAM wParam, LPARAM lParam)> mouse;
    };

    static ATOM registerClass(HINSTANCE instance);

    FormWindow(FormSurface &surface, FocusChain &focus, Callbacks callbacks);
    ~FormWindow();

    FormWindow(const FormWindow &) = delete;
    FormWindow &operator=(const FormWindow &) = delete;

    // Creates the window, hidden, where the system puts a new window (the
    // monitor the program was started on), still without a size of its own:
    // the build callback learns the monitor from it. RuntimeError when the
    // system or the build callback refuses; then no window is left.
    void create(HINSTANCE instance, std::string_view caption);

    // Gives the window this client size in the device pixels of its monitor,
    // whose DPI is dpi: the frame is the one drawn at that DPI, and what the
    // system then reports is corrected once.
    void setClientSize(SIZE client, UINT dpi);

    HWND handle() const { return m_handle; }

    // The label's text changed: repaints it and tells assistive technology.
    void labelChanged(std::size_t label);

private:
    friend LRESULT CALLBACK windowProcedure<FormWindow>(HWND, UINT, WPARAM, LPARAM);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onCreate();
    void onPaint();
    void onCommand(HWND control, int code);
    void onActivate(bool active);
    void onClose();
    LRESULT onGetObject(WPARAM wParam, LPARAM lParam);
    void onNcDestroy();
    void resize(int width, int height);

    FormSurface &m_surface;
    FocusChain &m_focus;
    Callbacks m_callbacks;
    HWND m_handle = nullptr;
    std::string m_createError;
    // Set once a client has asked for the accessible object.
    const AccessibilityLibraries *m_libraries = nullptr;
    FormAccessible *m_accessible = nullptr;
    bool m_comInitialised = false;
};

} // namespace rt::win32
