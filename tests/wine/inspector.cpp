// Black-box checks of the running coordboard.exe from a second process in the
// same Wine prefix: finds the window, reads its child windows as the system
// sees them and its label texts as a screen reader does (the form's
// accessible object), and drives it the way a user would.
//
//   inspector check      every check below; "ok ..." / "FAIL ..." lines,
//                        "pixel <colour> <x> <y>" lines for a screenshot test,
//                        "fact ..." lines (what this process reads of the
//                        system) and "description" / "tooltip" lines (what
//                        each report label says of its number) for
//                        report-checks
//   inspector click NAME BM_CLICK on a button, without waiting for it
//   inspector close      WM_CLOSE to the window
//   inspector alt-f4     Alt+F4 through the keyboard
//   inspector copy FILE MARKDOWN  Ctrl+C, Ctrl+Shift+C and both entries of
//                        the context menu through the keyboard; the plain
//                        copy checked against the labels, and each written
//                        to its file in UTF-8
//   inspector describe   the texts, and the "fact", "description" and
//                        "tooltip" lines
//   inspector monitor    the primary monitor's DPI, size and report lines
//   inspector placed [X Y] the shown window's client area and m30, m31, m40
//                        against the monitor it lies on (and at X,Y)
//   inspector start-at X Y  runs coordboard.exe with STARTUPINFO's position
//                        X,Y; its exit status
//
// Expected positions and the tab order come from the layout table; expected
// numbers come from what this process itself asks the system, never from
// constants, written as the program's shared code writes numbers.

#include "runtime/Arithmetic.h"
#include "runtime/Twips.h"
#include "runtime/win32/ControlIds.h"
#include "window/Layout.h"

#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A monitor's own DPI, as a process aware of each monitor's DPI is told it.
bool monitorDpi(HMONITOR monitor, UINT &dpiX, UINT &dpiY);

namespace {

using window::Control;
using window::Kind;

int failures = 0;

std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

void line(const std::string &text)
{
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void expect(bool passed, const std::string &what, const std::string &detail = {})
{
    if (passed) {
        line("ok " + what);
    } else {
        ++failures;
        line("FAIL " + what + (detail.empty() ? "" : ": " + detail));
    }
}

void expectEqual(const std::string &got, const std::string &wanted, const std::string &what)
{
    expect(got == wanted, what, "got \"" + got + "\", expected \"" + wanted + "\"");
}

int toPixels(int twips, float perPixel)
{
    return rt::toPixels(rt::Twips(float(twips)), perPixel);
}

std::string name(Control control)
{
    return std::string(control.spec().name);
}

struct Target {
    HWND form = nullptr;
    DWORD thread = 0;
    DWORD process = 0;
};

HWND findForm()
{
    return FindWindowW(rt::win32::formClassName, L"Форма1");
}

// Polls, as the program may still be starting.
Target waitForForm()
{
    Target target;
    for (int i = 0; i < 2000 && !(target.form && IsWindowVisible(target.form)); ++i) {
        Sleep(10);
        target.form = findForm();
    }
    if (!target.form || !IsWindowVisible(target.form)) {
        line("FAIL the window Форма1 never appeared");
        std::exit(2);
    }
    target.thread = GetWindowThreadProcessId(target.form, &target.process);
    return target;
}

HWND child(const Target &target, Control control)
{
    const window::ControlSpec &row = control.spec();
    if (row.kind == Kind::Form)
        return target.form;
    HWND container = row.container == window::formName
                         ? target.form
                         : child(target, *window::find(row.container));
    return container ? GetDlgItem(container, rt::win32::controlId(control)) : nullptr;
}

std::wstring textOf(HWND window)
{
    std::array<wchar_t, 512> buffer{};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                             SMTO_ABORTIFHUNG, 5000, &length))
        return L"<no answer>";
    return std::wstring(buffer.data(), std::size_t(length));
}

std::string buttonText(const Target &target, Control control)
{
    HWND window = child(target, control);
    return window ? utf8(textOf(window)) : "<missing>";
}

HWND focusOf(const Target &target)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(target.thread, &info) ? info.hwndFocus : nullptr;
}

std::string nameOf(const Target &target, HWND window)
{
    if (window && window == target.form)
        return "the form";
    for (std::size_t i = 0; i < window::layout.size(); ++i)
        if (window::layout[i].kind != Kind::Line && window::layout[i].kind != Kind::Label && window
            && child(target, Control{i}) == window)
            return name(Control{i});
    return window ? "a window not in the layout" : "nothing";
}

// What the system enforces for a window like the form: a hidden overlapped,
// sizable window asked for an outer size of 0 x 0.
SIZE smallestOverlappedWindow()
{
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 500, 400, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowPos(probe, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT rect{};
    GetWindowRect(probe, &rect);
    DestroyWindow(probe);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void key(WORD virtualKey, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof(input));
}

void press(const std::vector<WORD> &keys)
{
    for (WORD k : keys)
        key(k, false);
    for (auto k = std::rbegin(keys); k != std::rend(keys); ++k)
        key(*k, true);
}

// Pumps this thread's messages meanwhile: out-of-context event hooks are
// called from them.
void pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

template <class Condition> bool waitFor(Condition condition, int milliseconds = 3000)
{
    for (int waited = 0; waited < milliseconds; waited += 10) {
        pump();
        if (condition())
            return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    pump();
    return condition();
}

bool bringToFront(const Target &target)
{
    SetForegroundWindow(target.form);
    return waitFor([&] { return GetForegroundWindow() == target.form; });
}

struct Expectations {
    float perPixelX;
    float perPixelY;
    std::vector<std::pair<std::string_view, std::string>> reports;
};

Expectations expectations()
{
    HDC screen = GetDC(nullptr);
    const int dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    const int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    Expectations e{float(1440.0 / dpiX), float(1440.0 / dpiY), {}};

    const SIZE smallest = smallestOverlappedWindow();
    line("info dpi " + std::to_string(dpiX) + "x" + std::to_string(dpiY) + ", SM_CXMINTRACK "
         + std::to_string(GetSystemMetrics(SM_CXMINTRACK)) + ", SM_CYMINTRACK "
         + std::to_string(GetSystemMetrics(SM_CYMINTRACK)) + ", smallest overlapped window "
         + std::to_string(smallest.cx) + "x" + std::to_string(smallest.cy) + ", screen "
         + std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN)));

    const std::string height = std::to_string(GetSystemMetrics(SM_CYSCREEN));
    const std::string width = std::to_string(GetSystemMetrics(SM_CXSCREEN));
    e.reports = {
        {"m1", "Top= 120"},
        {"m2", "Left= 120"},
        {"m3", "Top= 3120"},
        {"m4", "Left= 3840"},
        {"m5", "Top= 120"},
        {"m6", "Left= 8640"},
        {"m7", "Top= 3240"},
        {"m8", "Left= 12480"},
        {"m30", "twipsperpixelx= " + rt::numberText(e.perPixelX)},
        {"m31", "twipsperpixely= " + rt::numberText(e.perPixelY)},
        {"m10", "Высота заголовка: " + rt::numberText(float(double(smallest.cy) * e.perPixelY))},
        {"m11", "ширина рамки?: " + rt::numberText(float(double(smallest.cx) * e.perPixelX))},
        {"m40", "высота " + height + " x ширина" + width},
    };
    return e;
}

std::string expectedText(const Expectations &e, const window::ControlSpec &row)
{
    for (const auto &[labelName, text] : e.reports)
        if (labelName == row.name)
            return text;
    return std::string(row.caption);
}

// Where the layout puts a label on the screen: the form's client origin plus
// the label's rectangle, converted in this process.
RECT expectedScreenRect(const Target &target, const Expectations &e, const window::Rect &rect)
{
    POINT origin{0, 0};
    ClientToScreen(target.form, &origin);
    const int left = origin.x + toPixels(rect.left, e.perPixelX);
    const int top = origin.y + toPixels(rect.top, e.perPixelY);
    return RECT{left, top, left + toPixels(rect.width, e.perPixelX), top + toPixels(rect.height, e.perPixelY)};
}

struct AccessibleChild {
    long id = 0;
    long role = 0;
    std::string name;
    std::string description;
    RECT location{};
    HWND window = nullptr; // a child with an object of its own: that object's window
};

// The children of the form's client area as a screen reader finds them.
std::vector<AccessibleChild> accessibleChildren(const Target &target, std::string &problem)
{
    IAccessible *client = nullptr;
    const HRESULT found = AccessibleObjectFromWindow(target.form, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                                     reinterpret_cast<void **>(&client));
    if (FAILED(found) || !client) {
        problem = "no accessible object for the form's client area (" + std::to_string(long(found)) + ")";
        return {};
    }
    std::vector<AccessibleChild> children;
    long count = 0;
    client->get_accChildCount(&count);
    for (long id = 1; id <= count; ++id) {
        AccessibleChild c;
        c.id = id;
        VARIANT child{};
        child.vt = VT_I4;
        child.lVal = id;
        BSTR name = nullptr;
        if (client->get_accName(child, &name) == S_OK && name) {
            c.name = utf8(std::wstring(name, SysStringLen(name)));
            SysFreeString(name);
        }
        BSTR description = nullptr;
        if (client->get_accDescription(child, &description) == S_OK && description) {
            c.description = utf8(std::wstring(description, SysStringLen(description)));
            SysFreeString(description);
        }
        VARIANT role{};
        if (SUCCEEDED(client->get_accRole(child, &role)) && role.vt == VT_I4)
            c.role = role.lVal;
        long left = 0, top = 0, width = 0, height = 0;
        if (SUCCEEDED(client->accLocation(&left, &top, &width, &height, child)))
            c.location = RECT{left, top, left + width, top + height};
        IDispatch *object = nullptr;
        if (client->get_accChild(child, &object) == S_OK && object) {
            IAccessible *accessible = nullptr;
            if (SUCCEEDED(object->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void **>(&accessible)))) {
                WindowFromAccessibleObject(accessible, &c.window);
                accessible->Release();
            }
            object->Release();
        }
        children.push_back(c);
    }
    client->Release();
    return children;
}

// The labels as accessible children, told apart by where they lie; a label
// the reader does not find at its rectangle is missing.
struct Labels {
    std::map<std::string_view, AccessibleChild> byName;
    std::vector<AccessibleChild> children;
    std::string problem;

    std::string text(std::string_view label) const
    {
        const auto found = byName.find(label);
        return found == byName.end() ? "<not found by a screen reader>" : found->second.name;
    }
};

Labels readLabels(const Target &target, const Expectations &e)
{
    Labels labels;
    const std::vector<AccessibleChild> children = accessibleChildren(target, labels.problem);
    labels.children = children;
    for (const window::ControlSpec &row : window::layout) {
        if (row.kind != Kind::Label)
            continue;
        const RECT wanted = expectedScreenRect(target, e, row.rect);
        for (const AccessibleChild &c : children)
            if (EqualRect(&c.location, &wanted) && c.role == ROLE_SYSTEM_STATICTEXT)
                labels.byName.emplace(row.name, c);
    }
    return labels;
}

std::size_t labelCount()
{
    return std::size_t(std::count_if(window::layout.begin(), window::layout.end(),
                                     [](const window::ControlSpec &row) { return row.kind == Kind::Label; }));
}

// After the labels, the form's child windows in stacking order, each as an
// object of its own that belongs to that window.
void checkAccessibleWindows(const Target &target, const Labels &labels, const std::string &when)
{
    std::vector<HWND> windows;
    for (HWND w = GetWindow(target.form, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        windows.push_back(w);
    const bool counted = labels.problem.empty() && labels.children.size() == labelCount() + windows.size();
    expect(counted, "the form's accessible object has one child per label, then one per child window " + when,
           labels.problem.empty() ? std::to_string(labels.children.size()) + " children" : labels.problem);
    if (!counted)
        return;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const AccessibleChild &c = labels.children[labelCount() + i];
        expect(c.window == windows[i],
               "accessible child " + std::to_string(c.id) + " is the window " + nameOf(target, windows[i]) + " " + when,
               "its object belongs to " + nameOf(target, c.window));
    }
}

// Every label a screen reader can find at its place, with its text; every
// button's text from its window.
void checkTexts(const Target &target, const Expectations &e, const std::string &when)
{
    const Labels labels = readLabels(target, e);
    checkAccessibleWindows(target, labels, when);
    for (std::size_t i = 0; i < window::layout.size(); ++i) {
        const window::ControlSpec &row = window::layout[i];
        if (row.kind == Kind::Label)
            expectEqual(labels.text(row.name), expectedText(e, row),
                        name(Control{i}) + " text (static text at its rectangle) " + when);
        else if (row.kind == Kind::Button)
            expectEqual(buttonText(target, Control{i}), expectedText(e, row), name(Control{i}) + " text " + when);
    }
}

bool isReport(const Expectations &e, std::string_view labelName)
{
    return std::any_of(e.reports.begin(), e.reports.end(), [&](const auto &r) { return r.first == labelName; });
}

// Every label's text fits its rectangle in Tahoma 7 pt at this DPI (a font
// every Windows has), every report text on one line. Also writes where each
// report label lies on the screen and how tall its one line is, for the
// screenshot test to find the program's ink within it.
void checkTextsFit(const Target &target, const Expectations &e)
{
    HDC dc = GetDC(nullptr);
    const int dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    HFONT font = CreateFontW(-MulDiv(7, dpiY, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
    HGDIOBJ previous = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    expectEqual(utf8(face), "Tahoma", "the system has Tahoma");
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const Labels labels = readLabels(target, e);
    for (const auto &[labelName, child] : labels.byName) {
        const RECT box{0, 0, child.location.right - child.location.left, child.location.bottom - child.location.top};
        const std::wstring text = [&] {
            std::wstring wide(child.name.size(), L'\0');
            wide.resize(std::size_t(MultiByteToWideChar(CP_UTF8, 0, child.name.data(), int(child.name.size()),
                                                        wide.data(), int(wide.size()))));
            return wide;
        }();
        RECT needed = box;
        DrawTextW(dc, text.c_str(), int(text.size()), &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        const std::string what = std::string(labelName);
        expect(needed.right <= box.right && needed.bottom <= box.bottom, what + " text fits its label",
               "needs " + std::to_string(needed.right) + "x" + std::to_string(needed.bottom) + ", has "
                   + std::to_string(box.right) + "x" + std::to_string(box.bottom));
        if (!isReport(e, labelName))
            continue;
        RECT oneLine = box;
        DrawTextW(dc, text.c_str(), int(text.size()), &oneLine, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        expect(oneLine.right <= box.right && oneLine.bottom <= box.bottom, what + " text fits its label on one line",
               "\"" + child.name + "\" needs " + std::to_string(oneLine.right) + "x"
                   + std::to_string(oneLine.bottom) + ", has " + std::to_string(box.right) + "x"
                   + std::to_string(box.bottom));
        line("ink " + what + " " + std::to_string(child.location.left) + " " + std::to_string(child.location.top)
             + " " + std::to_string(box.right) + " " + std::to_string(box.bottom) + " "
             + std::to_string(metrics.tmHeight));
    }
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
}

RECT rectInContainer(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

std::string showRect(const RECT &r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x"
           + std::to_string(r.bottom - r.top);
}

void checkGeometry(const Target &target, const Expectations &e)
{
    RECT client{};
    GetClientRect(target.form, &client);
    const window::Rect formRect = window::form.spec().rect;
    expectEqual(showRect(client),
                showRect(RECT{0, 0, toPixels(formRect.width, e.perPixelX), toPixels(formRect.height, e.perPixelY)}),
                "client area of the form");

    for (std::size_t i = 0; i < window::layout.size(); ++i) {
        const window::ControlSpec &row = window::layout[i];
        if (!row.takesFocus())
            continue;
        HWND window = child(target, Control{i});
        if (!window) {
            expect(false, name(Control{i}) + " exists as a child window of its container");
            continue;
        }
        const int left = toPixels(row.rect.left, e.perPixelX);
        const int top = toPixels(row.rect.top, e.perPixelY);
        const RECT wanted{left, top, left + toPixels(row.rect.width, e.perPixelX),
                          top + toPixels(row.rect.height, e.perPixelY)};
        expectEqual(showRect(rectInContainer(window)), showRect(wanted), name(Control{i}) + " rectangle");
        if (row.kind == Kind::PictureBox) {
            RECT inner{};
            GetClientRect(window, &inner);
            expectEqual(showRect(inner), showRect(RECT{0, 0, wanted.right - wanted.left - 4, wanted.bottom - wanted.top - 4}),
                        name(Control{i}) + " client area inside a 2-pixel sunken edge");
        }
    }
}

// Only buttons and picture boxes are windows (labels and lines are painted
// on the form), stacked in table order.
void checkStacking(const Target &target)
{
    std::vector<std::string> wanted;
    for (const window::ControlSpec &row : window::layout)
        if (row.container == window::formName && row.takesFocus())
            wanted.emplace_back(row.name);
    std::vector<std::string> got;
    for (HWND w = GetWindow(target.form, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        got.push_back(nameOf(target, w));
    auto join = [](const std::vector<std::string> &names) {
        std::string text;
        for (const auto &n : names)
            text += (text.empty() ? "" : " ") + n;
        return text;
    };
    expectEqual(join(got), join(wanted), "stacking order of the form's children, topmost first");
}

void checkFocus(const Target &target)
{
    const auto &order = window::tabOrder;
    expectEqual(nameOf(target, focusOf(target)), name(order.front()), "focus at start");
    if (!bringToFront(target)) {
        expect(false, "the window comes to the front for keyboard input");
        return;
    }
    struct Direction {
        const char *what;
        std::vector<WORD> keys;
        int step;
    };
    for (const Direction &direction : {Direction{"Tab", {VK_TAB}, 1}, Direction{"Shift+Tab", {VK_SHIFT, VK_TAB}, -1}}) {
        const int count = int(order.size());
        for (int i = 1; i <= count; ++i) {
            const Control wanted = order[std::size_t(((direction.step * i) % count + count) % count)];
            HWND wantedWindow = child(target, wanted);
            press(direction.keys);
            waitFor([&] { return focusOf(target) == wantedWindow; });
            expectEqual(nameOf(target, focusOf(target)), name(wanted),
                        std::string(direction.what) + " #" + std::to_string(i) + " moves the focus");
        }
    }
}

// The form announces each caption it sets (EVENT_OBJECT_NAMECHANGE on its
// client area, the label's child ID), as screen readers expect: that proves
// a handler ran even where it writes the text the label already shows.
struct Announcements {
    static inline HWND form = nullptr;
    static inline std::set<long> children;

    static void CALLBACK hook(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD)
    {
        if (window == form && object == OBJID_CLIENT)
            children.insert(child);
    }
};

void checkButton(const Target &target, const Expectations &e, std::string_view button,
                 const std::vector<std::string_view> &labelNames, const std::function<void()> &click,
                 const std::string &how)
{
    const Labels before = readLabels(target, e);
    Announcements::children.clear();
    click();
    for (std::string_view l : labelNames) {
        const auto found = before.byName.find(l);
        const long id = found == before.byName.end() ? -1 : found->second.id;
        expect(waitFor([&] { return Announcements::children.count(id) > 0; }),
               std::string(l) + " announced as changed after " + how + " " + std::string(button));
    }
    const Labels after = readLabels(target, e);
    for (std::string_view l : labelNames)
        expectEqual(after.text(l), expectedText(e, window::find(l)->spec()),
                    std::string(l) + " after " + how + " " + std::string(button));
}

struct ReportButton {
    std::string_view name;
    std::vector<std::string_view> labels;
};

const std::vector<ReportButton> reportButtons = {
    {"Комманда1", {"m1", "m2", "m3", "m4"}},
    {"Комманда2", {"m5", "m6", "m7", "m8"}},
    {"Комманда4", {"m40"}},
};

void checkButtons(const Target &target, const Expectations &e)
{
    for (int round = 1; round <= 2; ++round)
        for (const ReportButton &button : reportButtons) {
            HWND window = child(target, *window::find(button.name));
            checkButton(target, e, button.name, button.labels, [&] {
                SendMessageTimeoutW(window, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
            }, "BM_CLICK #" + std::to_string(round) + " on");
        }
}

// Space and Enter on the focused button click it.
void checkKeyboardClicks(const Target &target, const Expectations &e)
{
    const ReportButton &button = reportButtons.front();
    HWND window = child(target, *window::find(button.name));
    for (const auto &[keyName, virtualKey] : {std::pair{"Space on", WORD(VK_SPACE)}, std::pair{"Enter on", WORD(VK_RETURN)}}) {
        while (focusOf(target) != window && bringToFront(target)) {
            HWND before = focusOf(target);
            press({VK_TAB});
            if (!waitFor([&] { return focusOf(target) != before; }))
                break;
        }
        checkButton(target, e, button.name, button.labels, [&] { press({virtualKey}); }, keyName);
    }
}

std::wstring clipboardText()
{
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto *chars = static_cast<const wchar_t *>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The clipboard is emptied first, so that an earlier copy cannot pass for
// this one.
std::string copyBy(const Target &target, const std::string &how, const std::function<void()> &action)
{
    // Wine's bridge to the X selections may hold the clipboard for a moment.
    const bool emptied = waitFor([] {
        if (!OpenClipboard(nullptr))
            return false;
        EmptyClipboard();
        CloseClipboard();
        return true;
    });
    expect(emptied, "the clipboard is emptied before " + how);
    if (!bringToFront(target)) {
        expect(false, "the window comes to the front for " + how);
        return {};
    }
    action();
    std::wstring text;
    waitFor([&] { return !(text = clipboardText()).empty(); });
    expect(!text.empty(), how + " puts text on the clipboard");
    return utf8(text);
}

// Ctrl+C with the focus where the program has it.
std::string pressControlC(const Target &target)
{
    return copyBy(target, "Ctrl+C", [] { press({VK_CONTROL, 'C'}); });
}

// The context menu asked for from the keyboard (Shift+F10), its first or
// last entry chosen with Home or End and Enter.
std::string contextMenuCopy(const Target &target, WORD entry)
{
    const std::string how = std::string("the context menu's ") + (entry == VK_HOME ? "first" : "last") + " entry";
    return copyBy(target, how, [&] {
        press({VK_SHIFT, VK_F10});
        HWND menu = nullptr;
        waitFor([&] { return (menu = FindWindowW(L"#32768", nullptr)) && IsWindowVisible(menu); });
        expect(menu && IsWindowVisible(menu), "Shift+F10 opens the context menu for " + how);
        // A menu opened for the first time in a fresh prefix may miss keys
        // sent while it still sets up: choose again while it stays open.
        for (int attempt = 0; attempt < 5 && menu && IsWindowVisible(menu); ++attempt) {
            press({entry});
            press({VK_RETURN});
            waitFor([&] { return !IsWindowVisible(menu); }, 1000);
        }
    });
}

void writeFile(const wchar_t *file, const std::string &text)
{
    FILE *out = _wfopen(file, L"wb");
    expect(out != nullptr, "the copy is written to a file");
    if (out) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
}

// One header line, then NAME<tab>TEXT for every report label in the order of
// the load-time report, each TEXT what a screen reader finds in the label,
// then after an empty line where the numbers come from; every line ends with
// CR LF. The Markdown copy goes to its file for report-checks.
int copy(const wchar_t *file, const wchar_t *markdownFile)
{
    const Target target = waitForForm();
    const Expectations e = expectations();
    const std::string copied = pressControlC(target);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = copied.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(copied.substr(start, end - start));
    expect(start == copied.size(), "the copy ends with CR LF", "left over: " + copied.substr(start));
    const std::size_t labelLines = window::reportLabels.size() + 1;
    expect(lines.size() > labelLines + 2 && lines[labelLines].empty()
               && std::all_of(lines.begin() + std::ptrdiff_t(labelLines) + 1, lines.end(),
                              [](const std::string &l) { return !l.empty(); }),
           "the copy has a header, a line per report label, an empty line and then the sources",
           std::to_string(lines.size()) + " lines");
    if (!lines.empty())
        expect(lines[0].starts_with("coordboard ") && lines[0].find("; platform windows; ") != std::string::npos,
               "the copy's header", lines[0]);
    const Labels labels = readLabels(target, e);
    for (std::size_t i = 0; i < window::reportLabels.size() && i + 1 < lines.size(); ++i) {
        const std::string labelName = name(window::reportLabels[i]);
        expectEqual(lines[i + 1], labelName + "\t" + labels.text(labelName), "copied line " + labelName);
    }
    expectEqual(contextMenuCopy(target, VK_HOME), copied, "the context menu's plain copy");
    const std::string markdown = copyBy(target, "Ctrl+Shift+C", [] { press({VK_CONTROL, VK_SHIFT, 'C'}); });
    expect(markdown.starts_with("**coordboard "), "Ctrl+Shift+C copies Markdown", markdown.substr(0, 40));
    expectEqual(contextMenuCopy(target, VK_END), markdown, "the context menu's Markdown copy");
    writeFile(file, copied);
    writeFile(markdownFile, markdown);
    return failures == 0 ? 0 : 1;
}

// What this process reads of the system about the shown window, each a
// "fact" line, for report-checks to hold the program's report against.
void writeFacts(const Target &target)
{
    struct Found {
        int count = 0;
        MONITORINFOEXW primary{};
    } found;
    EnumDisplayMonitors(nullptr, nullptr,
                        [](HMONITOR monitor, HDC, RECT *, LPARAM data) -> BOOL {
                            auto &found = *reinterpret_cast<Found *>(data);
                            ++found.count;
                            MONITORINFOEXW info{};
                            info.cbSize = sizeof info;
                            if (GetMonitorInfoW(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY))
                                found.primary = info;
                            return TRUE;
                        },
                        reinterpret_cast<LPARAM>(&found));
    const RECT &m = found.primary.rcMonitor;
    line("fact monitor " + utf8(found.primary.szDevice) + " " + std::to_string(m.left) + " " + std::to_string(m.top)
         + " " + std::to_string(m.right - m.left) + " " + std::to_string(m.bottom - m.top) + " of "
         + std::to_string(found.count));

    UINT dpiX = 0;
    UINT dpiY = 0;
    if (monitorDpi(MonitorFromWindow(target.form, MONITOR_DEFAULTTONEAREST), dpiX, dpiY))
        line("fact dpi " + std::to_string(dpiX) + " " + std::to_string(dpiY));
    DWORD logPixels = 0;
    DWORD size = sizeof logPixels;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", RRF_RT_REG_DWORD, nullptr,
                     &logPixels, &size) == ERROR_SUCCESS)
        line("fact registry-dpi " + std::to_string(logPixels));

    if (HDC dc = CreateDCW(found.primary.szDevice, nullptr, nullptr, nullptr)) {
        line("fact millimetres " + std::to_string(GetDeviceCaps(dc, HORZSIZE)) + " "
             + std::to_string(GetDeviceCaps(dc, VERTSIZE)) + " logical " + std::to_string(GetDeviceCaps(dc, LOGPIXELSX))
             + " " + std::to_string(GetDeviceCaps(dc, LOGPIXELSY)));
        DeleteDC(dc);
    }

    RECT outer{};
    RECT client{};
    POINT origin{0, 0};
    GetWindowRect(target.form, &outer);
    GetClientRect(target.form, &client);
    ClientToScreen(target.form, &origin);
    line("fact frame " + std::to_string(origin.x - outer.left) + " " + std::to_string(origin.y - outer.top) + " "
         + std::to_string(outer.right - origin.x - client.right) + " "
         + std::to_string(outer.bottom - origin.y - client.bottom));
    const SIZE smallest = smallestOverlappedWindow();
    line("fact smallest-outer " + std::to_string(smallest.cx) + " " + std::to_string(smallest.cy));

    // Each position label's number in device pixels, read from the window it measures.
    struct Position {
        const char *label;
        const char *box;
        bool top;
    };
    for (const Position &p : {Position{"m1", "pic1", true}, Position{"m2", "pic1", false},
                              Position{"m3", "pic2", true}, Position{"m4", "pic2", false},
                              Position{"m5", "pic3", true}, Position{"m6", "pic3", false},
                              Position{"m7", "pic4", true}, Position{"m8", "pic4", false}}) {
        const RECT rect = rectInContainer(child(target, *window::find(p.box)));
        line(std::string("fact pixels ") + p.label + " " + std::to_string(p.top ? rect.top : rect.left));
    }
}

// The visible tooltip window of the program, if one shows.
HWND shownTip(const Target &target)
{
    struct Search {
        DWORD process;
        HWND found = nullptr;
    } search{target.process};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto &search = *reinterpret_cast<Search *>(data);
            wchar_t className[64] = {};
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            GetClassNameW(window, className, 64);
            if (process == search.process && IsWindowVisible(window)
                && std::wstring_view(className) == TOOLTIPS_CLASSW) {
                search.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void moveMouse(POINT to)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = LONG((to.x * 65536LL + 32768) / GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = LONG((to.y * 65536LL + 32768) / GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
}

// Each report label's accessible description ("description" lines), and
// the tooltip the pointer brings up over the label ("tooltip" lines), which
// must say the same. The pointer leaves the window afterwards, and the tip
// must go with it, so that a screenshot shows the labels alone.
void describeLabels(const Target &target, const Expectations &e)
{
    const Labels labels = readLabels(target, e);
    for (const window::Control label : window::reportLabels) {
        const std::string labelName = name(label);
        const auto found = labels.byName.find(labelName);
        if (found == labels.byName.end()) {
            expect(false, labelName + " found by a screen reader for its description");
            continue;
        }
        const AccessibleChild &c = found->second;
        expect(!c.description.empty(), labelName + " has an accessible description");
        line("description " + labelName + "\t" + c.description);
        moveMouse(POINT{(c.location.left + c.location.right) / 2, (c.location.top + c.location.bottom) / 2});
        std::string tip;
        waitFor([&] {
            HWND shown = shownTip(target);
            tip = shown ? utf8(textOf(shown)) : std::string();
            return !tip.empty() && tip == c.description;
        });
        expectEqual(tip, c.description, labelName + "'s tooltip, shown under the pointer, says its description");
        line("tooltip " + labelName + "\t" + tip);
    }
    moveMouse(POINT{GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1});
    expect(waitFor([&] { return shownTip(target) == nullptr; }), "the tooltip goes when the pointer leaves");
}

// The window in another language of the user's: its captions are the
// layout's all the same.
int describe()
{
    const Target target = waitForForm();
    const Expectations e = expectations();
    checkTexts(target, e, "in the user's language");
    writeFacts(target);
    describeLabels(target, e);
    return failures == 0 ? 0 : 1;
}


int check()
{
    const Target target = waitForForm();
    const Expectations e = expectations();
    Announcements::form = target.form;
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr,
                                         Announcements::hook, target.process, 0, WINEVENT_OUTOFCONTEXT);
    expect(hook != nullptr, "an event hook on the program");
    checkTexts(target, e, "at start");
    checkTextsFit(target, e);
    checkGeometry(target, e);
    checkStacking(target);
    checkFocus(target);
    checkButtons(target, e);
    checkKeyboardClicks(target, e);
    checkTexts(target, e, "after the clicks");
    if (hook)
        UnhookWinEvent(hook);
    writeFacts(target);
    describeLabels(target, e);

    // For the screenshot test: picture pixels at known places of the two
    // pictures (picture A: white ground, a blue tail near x 244; picture B:
    // plain brown wall in its top-left corner), in screen coordinates.
    struct Sample {
        const char *colour;
        std::string_view box;
        POINT inPicture;
    };
    for (const Sample &sample : {Sample{"brown", "pic2", {30, 80}}, Sample{"brown", "pic4", {30, 80}},
                                 Sample{"white", "pic1", {30, 300}}, Sample{"white", "pic3", {30, 300}},
                                 Sample{"blue", "pic1", {244, 360}}, Sample{"blue", "pic3", {244, 360}}}) {
        POINT p = sample.inPicture;
        ClientToScreen(child(target, *window::find(sample.box)), &p);
        line("pixel " + std::string(sample.colour) + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " "
             + std::string(sample.box));
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

bool monitorDpi(HMONITOR monitor, UINT &dpiX, UINT &dpiY)
{
    using DpiForMonitor = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    const auto forMonitor = reinterpret_cast<DpiForMonitor>(
        reinterpret_cast<void *>(GetProcAddress(LoadLibraryW(L"shcore.dll"), "GetDpiForMonitor")));
    return forMonitor && SUCCEEDED(forMonitor(monitor, 0, &dpiX, &dpiY)) && dpiX > 0 && dpiY > 0;
}

RECT monitorRect(HMONITOR monitor)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    return info.rcMonitor;
}

// The report lines the program owes a window on a monitor of this DPI (m40
// is the primary monitor's size wherever the window is).
std::vector<std::pair<std::string, std::string>> monitorReports(UINT dpiX, UINT dpiY)
{
    const RECT primary = monitorRect(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
    return {
        {"m30", "twipsperpixelx= " + rt::numberText(float(1440.0 / dpiX))},
        {"m31", "twipsperpixely= " + rt::numberText(float(1440.0 / dpiY))},
        {"m40", "высота " + std::to_string(primary.bottom - primary.top) + " x ширина"
                    + std::to_string(primary.right - primary.left)},
    };
}

// The layout's client area in the device pixels of a monitor of this DPI.
SIZE layoutClient(UINT dpiX, UINT dpiY)
{
    const window::Rect formRect = window::form.spec().rect;
    return SIZE{toPixels(formRect.width, float(1440.0 / dpiX)), toPixels(formRect.height, float(1440.0 / dpiY))};
}

// The primary monitor, where the program's window opens, as a process aware
// of each monitor's DPI sees it: its own DPI and its size in device pixels,
// the system's DPI beside them, and the report lines the program owes it.
int monitor()
{
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (!monitorDpi(primary, dpiX, dpiY)) {
        line("FAIL the primary monitor's DPI cannot be read");
        return 1;
    }
    HDC screen = GetDC(nullptr);
    const int systemDpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    const RECT rect = monitorRect(primary);
    int monitors = 0;
    EnumDisplayMonitors(nullptr, nullptr,
                        [](HMONITOR, HDC, RECT *, LPARAM count) -> BOOL {
                            ++*reinterpret_cast<int *>(count);
                            return TRUE;
                        },
                        reinterpret_cast<LPARAM>(&monitors));
    line("monitor " + std::to_string(dpiX) + " " + std::to_string(dpiY) + " " + std::to_string(rect.right - rect.left)
         + " " + std::to_string(rect.bottom - rect.top) + " system " + std::to_string(systemDpi) + " monitors "
         + std::to_string(monitors));
    for (const auto &[label, text] : monitorReports(dpiX, dpiY))
        line("expect " + label + "\t" + text);
    const SIZE client = layoutClient(dpiX, dpiY);
    line("client " + std::to_string(client.cx) + "x" + std::to_string(client.cy));
    return 0;
}

// Starts coordboard.exe as a shell starts a program on a chosen monitor,
// with STARTUPINFO's position for the first window made at the system's
// default place; waits for it and passes its exit status on.
int startAt(int x, int y)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USEPOSITION;
    startup.dwX = DWORD(x);
    startup.dwY = DWORD(y);
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"coordboard.exe";
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        line("FAIL coordboard.exe cannot be started (" + std::to_string(GetLastError()) + ")");
        return 255;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 255;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return int(status);
}

// The shown window where it lies, read from outside by a process aware of
// each monitor's DPI: its client area must be the layout in the device pixels
// of that monitor, and the board must show that monitor's twips per pixel.
// With a point, the window was started there (startAt): its corner must be
// at the point, on the monitor that holds it.
int placed(const POINT *asked)
{
    const Target target = waitForForm();
    HMONITOR monitor = MonitorFromWindow(target.form, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (!monitorDpi(monitor, dpiX, dpiY)) {
        line("FAIL the DPI of the window's monitor cannot be read");
        return 1;
    }
    RECT outer{};
    GetWindowRect(target.form, &outer);
    RECT client{};
    GetClientRect(target.form, &client);
    const RECT on = monitorRect(monitor);
    line("info the window at " + std::to_string(outer.left) + "," + std::to_string(outer.top) + " on the monitor "
         + showRect(on) + " at " + std::to_string(dpiX) + " dpi; its client area "
         + std::to_string(client.right) + "x" + std::to_string(client.bottom) + " to Win32");
    line("win32-client " + std::to_string(client.right) + "x" + std::to_string(client.bottom));
    if (asked) {
        expectEqual(std::to_string(outer.left) + "," + std::to_string(outer.top),
                    std::to_string(asked->x) + "," + std::to_string(asked->y),
                    "the window opens where its starter asked");
        expect(MonitorFromPoint(*asked, MONITOR_DEFAULTTONULL) == monitor,
               "the window lies on the monitor its starter asked for");
    }
    const SIZE wanted = layoutClient(dpiX, dpiY);
    expectEqual(std::to_string(client.right) + "x" + std::to_string(client.bottom),
                std::to_string(wanted.cx) + "x" + std::to_string(wanted.cy),
                "client area of the form in its monitor's device pixels (GetClientRect)");
    const Expectations e{float(1440.0 / dpiX), float(1440.0 / dpiY), {}};
    const Labels labels = readLabels(target, e);
    for (const auto &[label, text] : monitorReports(dpiX, dpiY))
        expectEqual(labels.text(label), text, label + " on the window's monitor");
    return failures == 0 ? 0 : 1;
}

int wmain(int argc, wchar_t *argv[])
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"start-at" && argc > 3)
        return startAt(_wtoi(argv[2]), _wtoi(argv[3]));
    if (command == L"monitor" || command == L"placed") {
        using SetContext = BOOL(WINAPI *)(HANDLE);
        const auto set = reinterpret_cast<SetContext>(reinterpret_cast<void *>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
        // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, as the program's manifest asks
        if (!set || !set(reinterpret_cast<HANDLE>(-4)))
            SetProcessDPIAware(); // Wine 8: one DPI for the system and every monitor
        if (command == L"monitor")
            return monitor();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const POINT asked{argc > 3 ? _wtoi(argv[2]) : 0, argc > 3 ? _wtoi(argv[3]) : 0};
        return placed(argc > 3 ? &asked : nullptr);
    }
    // Same pixels as the program sees: no scaling of this process either.
    SetProcessDPIAware();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (command == L"check")
        return check();
    if (command == L"copy" && argc > 3)
        return copy(argv[2], argv[3]);
    if (command == L"describe")
        return describe();
    const Target target = waitForForm();
    if (command == L"click" && argc > 2) {
        const auto control = window::find(utf8(argv[2]));
        if (!control || control->spec().kind != Kind::Button) {
            line("FAIL no button named " + utf8(argv[2]));
            return 2;
        }
        PostMessageW(child(target, *control), BM_CLICK, 0, 0);
        return 0;
    }
    if (command == L"close") {
        PostMessageW(target.form, WM_CLOSE, 0, 0);
        return 0;
    }
    if (command == L"alt-f4") {
        if (!bringToFront(target)) {
            line("FAIL the window does not come to the front");
            return 1;
        }
        press({VK_MENU, VK_F4});
        return 0;
    }
    line("usage: inspector check | click NAME | close | alt-f4 | copy FILE MARKDOWN | describe | monitor | placed [X Y]"
         " | start-at X Y");
    return 2;
}
