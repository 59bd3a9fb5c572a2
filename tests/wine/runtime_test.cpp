// The Win32 runtime in-process: the error paths a black-box test of the real
// program cannot reach (failing handlers, bad names, End during load) and the
// twips conversions, checked against what the system itself reports.
// Prints "ok ..." / "FAIL ..." lines; status 1 when anything failed.

#include "runtime/Errors.h"
#include "runtime/win32/Win32Runtime.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using window::control;

int failures = 0;

void expect(bool passed, const std::string &what, const std::string &detail = {})
{
    if (!passed)
        ++failures;
    std::fputs(((passed ? "ok " : "FAIL ") + what + (passed || detail.empty() ? "" : ": " + detail) + "\n").c_str(),
               stdout);
    std::fflush(stdout);
}

// A runtime whose error reports are recorded instead of shown in a message
// box. finish() posts WM_QUIT to this thread; it is taken out again so the
// next case starts with an empty queue.
struct Fixture {
    std::unique_ptr<rt::Win32Runtime> runtime;
    std::vector<std::wstring> reports;

    explicit Fixture(int showCommand = SW_SHOWNOACTIVATE)
        : runtime(std::make_unique<rt::Win32Runtime>(GetModuleHandleW(nullptr), showCommand))
    {
        runtime->showError = [this](const std::wstring &message) { reports.push_back(message); };
    }
    ~Fixture()
    {
        runtime.reset();
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    HWND form() const { return runtime->handle(window::form); }
};

std::string narrow(const std::wstring &text)
{
    std::string bytes;
    for (wchar_t c : text)
        bytes += c < 128 ? char(c) : '?';
    return bytes;
}

void operationErrors()
{
    struct Case {
        const char *what;
        std::function<void(rt::Runtime &)> operation;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"Left of a line", [](rt::Runtime &r) { r.left(control("Строка1")); }, "'Строка1' has no property Left"},
        {"Width of a line", [](rt::Runtime &r) { r.width(control("Строка8")); }, "'Строка8' has no property Width"},
        {"Caption of a button", [](rt::Runtime &r) { r.setCaption(control("Комманда1"), "x"); },
         "'Комманда1' has no property Caption"},
        {"Caption of a picture box", [](rt::Runtime &r) { r.setCaption(control("pic1"), "x"); },
         "'pic1' has no property Caption"},
        {"binding an unknown name", [](rt::Runtime &r) { r.bind("Команда1", rt::Event::Click, [] {}); },
         "No control named 'Команда1' to bind a handler to"},
        {"binding a click to a label", [](rt::Runtime &r) { r.bind("m1", rt::Event::Click, [] {}); },
         "'m1' raises no such event"},
        {"binding a load to a button", [](rt::Runtime &r) { r.bind("Комманда1", rt::Event::Load, [] {}); },
         "'Комманда1' raises no such event"},
        {"a division by zero", [](rt::Runtime &r) { r.wholeQuotient(1.0L, 0.0L); }, "Division by zero"},
        {"a form width past any screen", [](rt::Runtime &r) { r.setFormWidth(rt::Twips(1.0e30f)); },
         "is no pixel count the window system can hold"},
    };
    Fixture fixture;
    for (const Case &c : cases) {
        std::string got = "no error";
        try {
            c.operation(*fixture.runtime);
        } catch (const rt::RuntimeError &error) {
            got = error.what();
        }
        expect(got.find(c.message) != std::string::npos, std::string("RuntimeError for ") + c.what, "got \"" + got + "\"");
    }
}

// How dispatch ends the program for each way a handler can leave.
void dispatchOutcomes()
{
    struct Case {
        const char *what;
        std::function<void(rt::Runtime &)> handler;
        bool continues;
        int status;
        std::wstring report;
    };
    const std::vector<Case> cases = {
        {"a handler that returns", [](rt::Runtime &) {}, true, -1, L""},
        {"End", [](rt::Runtime &r) { r.end(); }, false, 0, L""},
        {"a runtime error", [](rt::Runtime &r) { r.left(control("Строка1")); }, false, 1,
         L"'Строка1' has no property Left"},
        {"an arithmetic error", [](rt::Runtime &r) { r.wholeQuotient(0.0L, 0.0L); }, false, 1,
         L"Invalid operation: 0 / 0"},
        {"a standard library error", [](rt::Runtime &) { throw std::length_error("too long"); }, false, 1,
         L"too long"},
    };
    for (const Case &c : cases) {
        Fixture fixture;
        rt::Win32Runtime &runtime = *fixture.runtime;
        const bool continued = runtime.dispatch([&] { c.handler(runtime); });
        const int status = runtime.exitStatus().value_or(-1);
        const std::wstring report = fixture.reports.empty() ? L"" : fixture.reports.front();
        expect(continued == c.continues && status == c.status && report == c.report
                   && fixture.reports.size() == (c.report.empty() ? 0u : 1u),
               std::string("dispatch of ") + c.what,
               "continued " + std::to_string(continued) + ", status " + std::to_string(status) + ", report \""
                   + narrow(report) + "\"");
        bool ranAfterwards = false;
        runtime.dispatch([&] { ranAfterwards = true; });
        expect(ranAfterwards == c.continues, std::string("handlers after ") + c.what + " run only if it returned");
    }
}

// An error or End in the load event ends the program before it is shown.
void loadEvent()
{
    struct Case {
        const char *what;
        std::function<void(rt::Runtime &)> load;
        int status;
    };
    const std::vector<Case> cases = {
        {"an error", [](rt::Runtime &r) { r.setCaption(control("pic3"), "x"); }, 1},
        {"End", [](rt::Runtime &r) { r.end(); }, 0},
    };
    for (const Case &c : cases) {
        Fixture fixture(SW_SHOWNORMAL);
        rt::Win32Runtime &runtime = *fixture.runtime;
        runtime.bind("Форма1", rt::Event::Load, [&] { c.load(runtime); });
        bool clicked = false;
        runtime.bind("Комманда1", rt::Event::Click, [&] { clicked = true; });
        const int status = runtime.run();
        expect(status == c.status && !IsWindowVisible(fixture.form()) && !clicked,
               std::string(c.what) + " in the load event ends the program unseen",
               "status " + std::to_string(status));
    }
}

// Closing runs no handler and ends with 0; a click that fails ends with 1.
void endingTheLoop()
{
    {
        Fixture fixture;
        bool ran = false;
        fixture.runtime->bind("Комманда3", rt::Event::Click, [&] { ran = true; });
        PostMessageW(fixture.form(), WM_CLOSE, 0, 0);
        const int status = fixture.runtime->run();
        expect(status == 0 && !ran && fixture.reports.empty(), "WM_CLOSE ends with 0 and runs no handler",
               "status " + std::to_string(status));
    }
    {
        Fixture fixture;
        rt::Win32Runtime &runtime = *fixture.runtime;
        int clicks = 0;
        runtime.bind("Комманда2", rt::Event::Click, [&] {
            ++clicks;
            runtime.width(control("Строка2"));
        });
        HWND button = runtime.handle(control("Комманда2"));
        PostMessageW(button, BM_CLICK, 0, 0);
        PostMessageW(button, BM_CLICK, 0, 0); // must not run: the first click ended the program
        const int status = runtime.run();
        expect(status == 1 && clicks == 1 && fixture.reports.size() == 1,
               "a failing click handler ends with 1 after one report", "status " + std::to_string(status)
                   + ", clicks " + std::to_string(clicks));
    }
}

// Reads convert the real window rectangles; the probes read what the system keeps.
void measurements()
{
    Fixture fixture;
    rt::Win32Runtime &runtime = *fixture.runtime;
    HDC screen = GetDC(nullptr);
    const float perPixelX = float(1440.0 / GetDeviceCaps(screen, LOGPIXELSX));
    const float perPixelY = float(1440.0 / GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    expect(runtime.twipsPerPixelX() == perPixelX && runtime.twipsPerPixelY() == perPixelY, "twips per pixel");
    expect(runtime.screenWidth().value() == float(GetSystemMetrics(SM_CXSCREEN) * double(perPixelX))
               && runtime.screenHeight().value() == float(GetSystemMetrics(SM_CYSCREEN) * double(perPixelY)),
           "screen size in twips");

    // Moved by the system, not by the table: the reads must follow.
    HWND box = runtime.handle(control("pic2"));
    SetWindowPos(box, nullptr, 7, 9, 30, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    const auto pic2 = control("pic2");
    expect(runtime.left(pic2).value() == 7 * perPixelX && runtime.top(pic2).value() == 9 * perPixelY
               && runtime.width(pic2).value() == 30 * perPixelX && runtime.height(pic2).value() == 40 * perPixelY,
           "a moved box reads its new rectangle in its container");

    RECT outer{};
    GetWindowRect(fixture.form(), &outer);
    const rt::Twips width = runtime.formWidth();
    const rt::Twips height = runtime.formHeight();
    expect(width.value() == float((outer.right - outer.left) * double(perPixelX))
               && height.value() == float((outer.bottom - outer.top) * double(perPixelY)),
           "form size is the outer size");
    runtime.setFormWidth(rt::Twips(1.0f));
    runtime.setFormHeight(rt::Twips(1.0f));
    GetWindowRect(fixture.form(), &outer);
    expect(outer.right - outer.left > 1 && outer.bottom - outer.top > 1
               && runtime.formWidth().value() == float((outer.right - outer.left) * double(perPixelX))
               && runtime.formHeight().value() == float((outer.bottom - outer.top) * double(perPixelY)),
           "a tiny form size keeps the system's smallest",
           std::to_string(outer.right - outer.left) + "x" + std::to_string(outer.bottom - outer.top));
    runtime.setFormWidth(width);
    runtime.setFormHeight(height);
    expect(runtime.formWidth() == width && runtime.formHeight() == height, "the saved form size comes back whole");

    runtime.setCaption(control("m40"), "высота 1 x ширина2");
    wchar_t text[64] = {};
    GetWindowTextW(runtime.handle(control("m40")), text, 64);
    expect(std::wstring(text) == L"высота 1 x ширина2", "a caption reaches the label's window text");
}

} // namespace

int wmain()
{
    operationErrors();
    dispatchOutcomes();
    loadEvent();
    endingTheLoop();
    measurements();
    return failures == 0 ? 0 : 1;
}
