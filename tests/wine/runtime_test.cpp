// The Win32 runtime in-process: the error paths a black-box test of the real
// program cannot reach (failing handlers, bad names, End during load, window
// creations the system refuses, broken pictures), the twips conversions
// checked against what the system itself reports, and the pictures against
// ImageMagick's decoding of their JPEGs.
// Prints "ok ..." / "FAIL ..." lines; status 1 when anything failed.

#include "runtime/Errors.h"
#include "runtime/win32/ControlIds.h"
#include "runtime/win32/PictureSet.h"
#include "runtime/win32/Text.h"
#include "runtime/win32/Translation.h"
#include "runtime/Startup.h"
#include "runtime/win32/Win32Backend.h"
#include "runtime/win32/Win32Runtime.h"

#include <windows.h>
#include <oleacc.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <variant>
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
    std::unique_ptr<rt::win32::Win32Runtime> runtime;
    std::vector<std::wstring> reports;

    explicit Fixture(int showCommand = SW_SHOWNOACTIVATE)
        : runtime(std::make_unique<rt::win32::Win32Runtime>(GetModuleHandleW(nullptr), showCommand))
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
        rt::win32::Win32Runtime &runtime = *fixture.runtime;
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
        rt::win32::Win32Runtime &runtime = *fixture.runtime;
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
        rt::win32::Win32Runtime &runtime = *fixture.runtime;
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
    rt::win32::Win32Runtime &runtime = *fixture.runtime;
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

    // Labels are painted, not windows: a screen reader reads them from the
    // form's accessible object, one child per label in table order.
    runtime.setCaption(control("m40"), "высота 1 x ширина2");
    IAccessible *client = nullptr;
    AccessibleObjectFromWindow(fixture.form(), DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                               reinterpret_cast<void **>(&client));
    std::wstring name = L"<no accessible object>";
    if (client) {
        VARIANT child{};
        child.vt = VT_I4;
        child.lVal = 1; // m40 is the first label of the table
        BSTR text = nullptr;
        name = client->get_accName(child, &text) == S_OK && text ? std::wstring(text, SysStringLen(text)) : L"<none>";
        SysFreeString(text);
        client->Release();
    }
    const auto firstLabel = std::find_if(window::layout.begin(), window::layout.end(),
                                         [](const window::ControlSpec &row) { return row.kind == window::Kind::Label; });
    expect(firstLabel->name == "m40" && name == L"высота 1 x ширина2",
           "a caption reaches the form's accessible object", narrow(name));

    // A label's rectangle reads where a screen reader finds it on the form.
    long x = 0, y = 0, cx = 0, cy = 0;
    IAccessible *reader = nullptr;
    AccessibleObjectFromWindow(fixture.form(), DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                               reinterpret_cast<void **>(&reader));
    if (reader) {
        VARIANT child{};
        child.vt = VT_I4;
        child.lVal = 1; // m40
        reader->accLocation(&x, &y, &cx, &cy, child);
        reader->Release();
    }
    POINT origin{0, 0};
    ClientToScreen(fixture.form(), &origin);
    const auto m40 = control("m40");
    expect(cx > 0 && runtime.left(m40).value() == float((x - origin.x) * double(perPixelX))
               && runtime.top(m40).value() == float((y - origin.y) * double(perPixelY))
               && runtime.width(m40).value() == float(cx * double(perPixelX))
               && runtime.height(m40).value() == float(cy * double(perPixelY)),
           "a label's rectangle is where the form shows it",
           std::to_string(x - origin.x) + "," + std::to_string(y - origin.y) + " " + std::to_string(cx) + "x"
               + std::to_string(cy));
}

// Fails the creation of one window of the runtime's through a CBT hook, the
// system's own way to veto a window, and records every window made meanwhile.
class CreationVeto {
public:
    // The form's class, or a child's control ID.
    explicit CreationVeto(std::variant<const wchar_t *, int> victim) : m_victim(victim)
    {
        s_current = this;
        m_hook = SetWindowsHookExW(WH_CBT, hook, nullptr, GetCurrentThreadId());
    }
    ~CreationVeto()
    {
        UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }
    bool vetoed() const { return m_vetoed; }
    const std::vector<HWND> &made() const { return m_made; }

private:
    static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam)
    {
        CreationVeto *self = s_current;
        if (code == HCBT_CREATEWND && self) {
            const CREATESTRUCTW &create = *reinterpret_cast<CBT_CREATEWNDW *>(lParam)->lpcs;
            const bool isVictim = std::visit(
                [&](auto victim) {
                    if constexpr (std::is_same_v<decltype(victim), int>)
                        return (create.style & WS_CHILD) && reinterpret_cast<INT_PTR>(create.hMenu) == victim;
                    else
                        return !IS_INTRESOURCE(create.lpszClass) && std::wstring(create.lpszClass) == victim;
                },
                self->m_victim);
            if (isVictim) {
                self->m_vetoed = true;
                return 1;
            }
            self->m_made.push_back(reinterpret_cast<HWND>(wParam));
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline CreationVeto *s_current = nullptr;
    std::variant<const wchar_t *, int> m_victim;
    HHOOK m_hook = nullptr;
    bool m_vetoed = false;
    std::vector<HWND> m_made;
};

// A window the system refuses to make is a RuntimeError that names it, and
// leaves no window (and so no window pointing at a runtime that is gone).
// The form's children are made in its WM_CREATE: a child refused fails the
// form's creation after WM_NCCREATE has stored the form's object.
void creationFailures()
{
    struct Case {
        const char *what;
        std::variant<const wchar_t *, int> victim;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"the form", rt::win32::formClassName, "The window cannot be created"},
        {"the first button", rt::win32::controlId(control("Комманда4")), "The control 'Комманда4' cannot be created"},
        {"a picture box in a picture box", rt::win32::controlId(control("pic2")),
         "The control 'pic2' cannot be created"},
    };
    for (const Case &c : cases) {
        std::string got = "no error";
        std::vector<HWND> made;
        bool vetoed = false;
        {
            CreationVeto veto(c.victim);
            try {
                rt::win32::Win32Runtime runtime(GetModuleHandleW(nullptr), SW_HIDE);
            } catch (const rt::RuntimeError &error) {
                got = error.what();
            }
            vetoed = veto.vetoed();
            made = veto.made();
        }
        const bool allGone = std::none_of(made.begin(), made.end(), [](HWND w) { return IsWindow(w); });
        expect(vetoed && got.rfind(c.message, 0) == 0 && allGone
                   && !FindWindowW(rt::win32::formClassName, nullptr),
               std::string("a refused creation of ") + c.what + " is a RuntimeError and leaves no window",
               "got \"" + got + "\", " + std::to_string(made.size()) + " windows made, all gone: "
                   + std::to_string(allGone));
    }
}

// The message box a start failure shows is read and closed as it opens.
class MessageBoxReader {
public:
    MessageBoxReader()
    {
        s_texts.clear();
        m_hook = SetWindowsHookExW(WH_CBT, hook, nullptr, GetCurrentThreadId());
    }
    ~MessageBoxReader() { UnhookWindowsHookEx(m_hook); }
    static const std::vector<std::wstring> &texts() { return s_texts; }

private:
    static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_ACTIVATE) {
            HWND box = reinterpret_cast<HWND>(wParam);
            wchar_t className[16] = {};
            GetClassNameW(box, className, 16);
            if (std::wstring(className) == L"#32770") {
                EnumChildWindows(box, readText, 0);
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static BOOL CALLBACK readText(HWND window, LPARAM)
    {
        wchar_t text[512] = {};
        if (GetWindowTextW(window, text, 512) > 0)
            s_texts.emplace_back(text);
        return TRUE;
    }

    static inline std::vector<std::wstring> s_texts;
    HHOOK m_hook = nullptr;
};

struct NoHandlers {
    explicit NoHandlers(rt::Runtime &) {}
};

// A window that cannot be made ends the program with status 1 and a report.
void startFailure()
{
    int status = -1;
    {
        CreationVeto veto(rt::win32::formClassName);
        MessageBoxReader reader;
        rt::win32::Win32Backend backend(GetModuleHandleW(nullptr), SW_HIDE);
        status = rt::startProgram<NoHandlers>(backend);
    }
    const auto &texts = MessageBoxReader::texts();
    const bool reported = std::any_of(texts.begin(), texts.end(), [](const std::wstring &text) {
        return text.rfind(L"The window cannot be created", 0) == 0;
    });
    expect(status == 1 && reported, "a window that cannot be made ends with 1 and a message box",
           "status " + std::to_string(status) + ", " + std::to_string(texts.size()) + " texts");
}

// What ImageMagick decodes of a picture's JPEG, carried by this test as a
// binary PPM: the pixels a painted picture must show.
struct Decoded {
    LONG width = 0;
    LONG height = 0;
    const unsigned char *rgb = nullptr;

    COLORREF at(LONG x, LONG y) const
    {
        const unsigned char *p = rgb + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
        return RGB(p[0], p[1], p[2]);
    }
};

Decoded decoded(window::Picture picture)
{
    const wchar_t *name = picture == window::Picture::A ? L"PICTURE_A_DECODED" : L"PICTURE_B_DECODED";
    HRSRC resource = FindResourceW(nullptr, name, MAKEINTRESOURCEW(10)); // RT_RCDATA
    HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
    const auto *data = static_cast<const unsigned char *>(loaded ? LockResource(loaded) : nullptr);
    const std::size_t size = resource ? SizeofResource(nullptr, resource) : 0;
    // "P6", width, height, 255, each after white space or a comment line,
    // then one white space byte and the pixels.
    std::size_t at = 0;
    std::vector<std::string> fields;
    while (data && fields.size() < 4 && at < size) {
        if (std::isspace(data[at])) {
            ++at;
        } else if (data[at] == '#') {
            while (at < size && data[at] != '\n')
                ++at;
        } else {
            std::string field;
            while (at < size && !std::isspace(data[at]))
                field += char(data[at++]);
            fields.push_back(field);
        }
    }
    Decoded image;
    if (fields.size() == 4 && fields[0] == "P6" && fields[3] == "255") {
        image.width = std::stol(fields[1]);
        image.height = std::stol(fields[2]);
        if (at + 1 + std::size_t(image.width) * std::size_t(image.height) * 3 <= size)
            image.rgb = data + at + 1;
    }
    return image;
}

// A picture box whose row has no picture shows none; the others show theirs,
// at the size of its JPEG.
void pictureChoice()
{
    const rt::win32::PictureSet pictures;
    for (const window::Picture c : {window::Picture::None, window::Picture::A, window::Picture::B}) {
        const rt::win32::TiledPicture *picture = pictures.find(c);
        const Decoded jpeg = c == window::Picture::None ? Decoded{} : decoded(c);
        const SIZE size = picture ? picture->size() : SIZE{0, 0};
        const bool shown = c != window::Picture::None;
        expect((picture != nullptr) == shown && (!shown || (jpeg.rgb && size.cx == jpeg.width && size.cy == jpeg.height)),
               "picture " + std::to_string(int(c)) + (shown ? " is shown at its JPEG's size" : " is none"),
               std::to_string(size.cx) + "x" + std::to_string(size.cy) + ", the JPEG "
                   + std::to_string(jpeg.width) + "x" + std::to_string(jpeg.height));
    }
}

// A picture's tiles as the executable could hold them, broken or whole: each
// is a RuntimeError that says why, or none. A page is 4096 bytes: the header,
// then one tile of 32 by 32 pixels each.
void pictureBlobs()
{
    constexpr std::size_t page = 4096;
    struct Case {
        const char *what;
        const char *magic;
        std::uint32_t width, height, side;
        std::size_t pages; // header page included
        const char *error; // nullptr: a picture
    };
    const char *notWhole = "The picture cannot be loaded: it is not whole in the executable";
    const char *noTiles = "The picture cannot be loaded: it is no picture in tiles";
    const Case cases[] = {
        {"no bytes at all", nullptr, 0, 0, 0, 0, "The picture cannot be loaded: it is missing from the executable"},
        {"half a header", "CBT1", 32, 32, 32, 0, notWhole},
        {"a header without its tile", "CBT1", 32, 32, 32, 1, notWhole},
        {"one tile of 32 x 32", "CBT1", 32, 32, 32, 2, nullptr},
        {"one pixel", "CBT1", 1, 1, 32, 2, nullptr},
        {"33 x 1 in one tile", "CBT1", 33, 1, 32, 2, notWhole},
        {"33 x 1 in its two tiles", "CBT1", 33, 1, 32, 3, nullptr},
        {"a tile too many", "CBT1", 32, 32, 32, 3, notWhole},
        {"33 x 33 in four tiles", "CBT1", 33, 33, 32, 5, nullptr},
        {"another magic", "CBT2", 32, 32, 32, 2, noTiles},
        {"tiles of 16", "CBT1", 32, 32, 16, 2, noTiles},
        {"no width", "CBT1", 0, 32, 32, 1, noTiles},
        {"no height", "CBT1", 32, 0, 32, 1, noTiles},
    };
    for (const Case &c : cases) {
        // Page-aligned, as the executable holds them.
        std::vector<unsigned char> storage(std::max<std::size_t>(c.pages, 1) * page + page);
        unsigned char *blob = storage.data() + (page - reinterpret_cast<std::uintptr_t>(storage.data()) % page);
        std::size_t size = c.pages * page;
        if (c.magic) {
            std::memcpy(blob, c.magic, 4);
            std::memcpy(blob + 4, &c.width, 4);
            std::memcpy(blob + 8, &c.height, 4);
            std::memcpy(blob + 12, &c.side, 4);
            if (c.pages == 0)
                size = page / 2;
        }
        std::string error = "none";
        LONG width = 0, height = 0;
        try {
            const rt::win32::TiledPicture picture({blob, size});
            width = picture.size().cx;
            height = picture.size().cy;
        } catch (const rt::RuntimeError &e) {
            error = e.what();
        }
        const bool passed = c.error ? error == c.error : error == "none" && width == LONG(c.width) && height == LONG(c.height);
        expect(passed, std::string("picture tiles, ") + c.what + (c.error ? ": a RuntimeError" : ": a picture"),
               error + ", " + std::to_string(width) + "x" + std::to_string(height));
    }
}

// Within JPEG noise of a colour channel's value.
bool close(int value, int wanted)
{
    return value >= wanted - 28 && value <= wanted + 28;
}

// A picture paints unscaled from the top-left corner, cut off at the area it
// is given: inside, the colour its picture has there (picture A: white
// ground, picture B: brown wall); outside, nothing.
void picturePainting()
{
    const rt::win32::PictureSet pictures;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 64, 64);
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(dc, target);
    struct Case {
        window::Picture picture;
        const char *colour;
        bool (*matches)(COLORREF);
    };
    const Case cases[] = {
        {window::Picture::A, "white", [](COLORREF c) { return GetRValue(c) >= 235 && GetGValue(c) >= 235 && GetBValue(c) >= 235; }},
        {window::Picture::B, "brown", [](COLORREF c) { return close(GetRValue(c), 170) && close(GetGValue(c), 100) && close(GetBValue(c), 45); }},
    };
    for (const Case &c : cases) {
        RECT all{0, 0, 64, 64};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const SIZE painted = pictures.find(c.picture)->paint(dc, SIZE{20, 30}, all);
        const COLORREF inside = GetPixel(dc, 19, 29);
        expect(painted.cx == 20 && painted.cy == 30 && c.matches(GetPixel(dc, 0, 0)) && c.matches(inside)
                   && GetPixel(dc, 20, 0) == 0 && GetPixel(dc, 0, 30) == 0,
               std::string("picture ") + std::to_string(int(c.picture)) + " paints its " + c.colour
                   + " top-left corner, cut off at the area",
               std::to_string(painted.cx) + "x" + std::to_string(painted.cy));
    }
    SelectObject(dc, previous);
    DeleteObject(target);
    DeleteDC(dc);
}

// Every pixel a picture paints, against ImageMagick's decoding of its JPEG:
// on both sides of tile edges, where a part ends off the tile grid, at the
// picture's own edges inside its last tiles, and where the exposed rectangle
// starts and ends inside tiles. The cuts lie where the picture changes from
// row to row and column to column (B's top-left corner is one flat colour),
// so that a tile painted from wrong rows or columns shows. Outside the part
// nothing is painted; inside it, outside the exposed rectangle, either
// nothing or the picture.
void pictureTileEdges()
{
    const rt::win32::PictureSet pictures;
    constexpr LONG targetWidth = 1100, targetHeight = 800;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = targetWidth;
    info.bmiHeader.biHeight = -targetHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, target);
    const auto *pixels = static_cast<const std::uint32_t *>(bits);
    // No colour of either picture: what was not painted.
    constexpr COLORREF untouched = RGB(255, 0, 255);
    const auto shownAt = [&](LONG x, LONG y) {
        const std::uint32_t p = pixels[std::size_t(y) * targetWidth + std::size_t(x)];
        return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
    };

    constexpr RECT all{0, 0, targetWidth, targetHeight};
    struct Case {
        const char *what;
        window::Picture picture;
        SIZE area;
        RECT exposed;
    };
    const Case cases[] = {
        {"A's line of text, cut inside the first row of tiles and inside a tile across", window::Picture::A,
         {300, 15}, all},
        {"one pixel past a tile edge across and down, on B's screen", window::Picture::B, {449, 257}, all},
        {"one pixel short of a tile edge across and down, on B's screen", window::Picture::B, {447, 255}, all},
        {"more than the picture, cut at A's own edges inside its last tiles", window::Picture::A, {700, 500}, all},
        {"B's floor, cut inside its last tiles across and down", window::Picture::B, {1000, 700}, all},
        {"the whole of B, on tile edges", window::Picture::B, {1024, 768}, all},
        {"exposed from inside one tile to inside another", window::Picture::B, {600, 400}, {445, 205, 530, 262}},
        {"exposed past the part", window::Picture::A, {50, 40}, {20, 10, 500, 400}},
        {"no width", window::Picture::B, {0, 40}, all},
    };
    for (const Case &c : cases) {
        const Decoded jpeg = decoded(c.picture);
        if (!target || !jpeg.rgb) {
            expect(false, std::string("tile edges: ") + c.what, "no target bitmap or no decoded JPEG");
            continue;
        }
        HBRUSH fill = CreateSolidBrush(untouched);
        FillRect(dc, &all, fill);
        DeleteObject(fill);
        const SIZE painted = pictures.find(c.picture)->paint(dc, c.area, c.exposed);
        GdiFlush();
        const LONG shownWidth = std::max(0L, std::min(c.area.cx, jpeg.width));
        const LONG shownHeight = std::max(0L, std::min(c.area.cy, jpeg.height));
        long wrong = 0;
        std::string first;
        for (LONG y = 0; y < targetHeight; ++y) {
            for (LONG x = 0; x < targetWidth; ++x) {
                const COLORREF got = shownAt(x, y);
                const bool inPart = x < shownWidth && y < shownHeight;
                const bool inExposed = x >= c.exposed.left && x < c.exposed.right && y >= c.exposed.top
                                       && y < c.exposed.bottom;
                const bool right = !inPart ? got == untouched
                                   : inExposed ? got == jpeg.at(x, y)
                                               : got == untouched || got == jpeg.at(x, y);
                if (!right && wrong++ == 0) {
                    const COLORREF wanted = inPart ? jpeg.at(x, y) : untouched;
                    char text[96];
                    std::snprintf(text, sizeof text, "first at %ld,%ld: #%02x%02x%02x, wanted #%02x%02x%02x",
                                  long(x), long(y), GetRValue(got), GetGValue(got), GetBValue(got),
                                  GetRValue(wanted), GetGValue(wanted), GetBValue(wanted));
                    first = text;
                }
            }
        }
        const bool sized = c.area.cx <= 0 || c.area.cy <= 0 ? painted.cx == 0 && painted.cy == 0
                                                            : painted.cx == shownWidth && painted.cy == shownHeight;
        expect(sized && wrong == 0, std::string("tile edges: ") + c.what,
               std::to_string(painted.cx) + "x" + std::to_string(painted.cy) + " painted, "
                   + std::to_string(wrong) + " pixels wrong" + (first.empty() ? "" : ", " + first));
    }
    SelectObject(dc, previous);
    DeleteObject(target);
    DeleteDC(dc);
}

} // namespace

// The program's own words in the language the test runner set for the user
// (LANG under Wine), written out for tests/wine/words-checks to hold against
// the translation file: the context menu's entries, read in-process while
// the menu tracks (Wine keeps a menu's items in the process that made it),
// and an error line, on stderr as the program writes it.
void programWords(const std::wstring &language)
{
    const bool russianUser = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
    if (russianUser != (language == L"ru")) {
        std::fputs("info SKIP the program's words: the user's UI language is not the one the runner set\n", stdout);
        return;
    }
    Fixture fixture;
    fixture.runtime->start();
    static std::vector<std::wstring> entries;
    entries.clear();
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND menu = FindWindowW(L"#32768", nullptr);
        if (!menu || !IsWindowVisible(menu))
            return;
        KillTimer(nullptr, id);
        HMENU items = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
        for (int i = 0; items && i < GetMenuItemCount(items); ++i) {
            wchar_t text[128] = {};
            GetMenuStringW(items, UINT(i), text, 128, MF_BYPOSITION);
            entries.push_back(text);
        }
        EndMenu();
    });
    SendMessageW(fixture.form(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(fixture.form()), -1);
    KillTimer(nullptr, timer);
    expect(!entries.empty(), "the context menu was read while it tracked");
    for (const std::wstring &entry : entries)
        std::printf("menu\t%s\n", rt::win32::narrow(entry).c_str());
    const std::string message = "a handler failed";
    std::printf("error-message\t%s\n", message.c_str());
    std::fflush(stdout);
    rt::CommonRuntime::writeErrorLine(message);
    std::fflush(stderr);
}

int wmain(int argc, wchar_t *argv[])
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // As the program does before it says anything.
    rt::win32::Translation::install();
    // --words en|ru: only the program's words, in the language the runner
    // made the user's.
    if (argc > 2 && std::wstring(argv[1]) == L"--words") {
        programWords(argv[2]);
        return failures == 0 ? 0 : 1;
    }
    operationErrors();
    dispatchOutcomes();
    loadEvent();
    endingTheLoop();
    measurements();
    creationFailures();
    startFailure();
    pictureChoice();
    pictureBlobs();
    picturePainting();
    pictureTileEdges();
    return failures == 0 ? 0 : 1;
}
