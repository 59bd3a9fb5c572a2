#pragma once

// A runtime that records every operation the program asks of it, answers from
// a scripted screen and window, and can fail any chosen operation: the faults
// a real window system cannot be made to produce on demand.

#include "runtime/Arithmetic.h"
#include "runtime/Errors.h"
#include "runtime/Runtime.h"
#include "runtime/Twips.h"

#include <map>
#include <string>
#include <vector>

class FakeRuntime : public rt::Runtime {
public:
    struct Screen {
        float perPixelX = 15.0f;
        float perPixelY = 15.0f;
        int widthPixels = 800;
        int heightPixels = 600;
    } screen;

    // The window's outer size in pixels and the smallest the "system" keeps.
    int formWidthPixels = 1028;
    int formHeightPixels = 695;
    int minimumWidthPixels = 3;
    int minimumHeightPixels = 26;

    // Operation number (1-based, over the journal) that fails; 0: none.
    int failAt = 0;

    std::vector<std::string> journal;           // every operation, in order
    std::map<std::string, std::string> captions; // label name -> text
    std::map<std::string, std::function<void()>> handlers;
    bool ended = false;

    void click(const std::string &source) { handlers.at(source + ".Click")(); }
    void load() { handlers.at(std::string(window::formName) + ".Load")(); }

    float twipsPerPixelX() override { return op("TwipsPerPixelX"), screen.perPixelX; }
    float twipsPerPixelY() override { return op("TwipsPerPixelY"), screen.perPixelY; }
    rt::Twips screenWidth() override { return op("Screen.Width"), rt::Twips(screen.widthPixels * screen.perPixelX); }
    rt::Twips screenHeight() override { return op("Screen.Height"), rt::Twips(screen.heightPixels * screen.perPixelY); }

    rt::Twips left(window::Control c) override { return op(name(c) + ".Left"), rt::Twips(float(c.spec().rect.left)); }
    rt::Twips top(window::Control c) override { return op(name(c) + ".Top"), rt::Twips(float(c.spec().rect.top)); }
    rt::Twips width(window::Control c) override { return op(name(c) + ".Width"), rt::Twips(float(c.spec().rect.width)); }
    rt::Twips height(window::Control c) override { return op(name(c) + ".Height"), rt::Twips(float(c.spec().rect.height)); }

    rt::Twips formWidth() override { return op("Form.Width"), rt::Twips(formWidthPixels * screen.perPixelX); }
    rt::Twips formHeight() override { return op("Form.Height"), rt::Twips(formHeightPixels * screen.perPixelY); }
    // Converted as the runtimes convert: a size with no pixel count (a factor
    // of 0) is a RuntimeError, never a cast of infinity to int.
    void setFormWidth(rt::Twips w) override
    {
        op("Form.Width=" + rt::numberText(w.value()));
        formWidthPixels = std::max(minimumWidthPixels, rt::toPixels(w, screen.perPixelX));
    }
    void setFormHeight(rt::Twips h) override
    {
        op("Form.Height=" + rt::numberText(h.value()));
        formHeightPixels = std::max(minimumHeightPixels, rt::toPixels(h, screen.perPixelY));
    }

    void setCaption(window::Control label, std::string_view text) override
    {
        op(name(label) + ".Caption=" + std::string(text));
        captions[name(label)] = std::string(text);
    }

    std::string text(float value) override { return op("Text"), rt::numberText(value); }
    std::string text(std::int32_t value) override { return op("Text"), rt::numberText(value); }
    std::int32_t wholeQuotient(long double n, long double d) override { return op("Quotient"), rt::wholeQuotient(n, d); }

    [[noreturn]] void end() override
    {
        op("End");
        ended = true;
        throw rt::EndRequest{};
    }

    void bind(std::string_view source, rt::Event event, std::function<void()> handler) override
    {
        handlers[std::string(source) + (event == rt::Event::Load ? ".Load" : ".Click")] = std::move(handler);
    }

    // Labels written, in order.
    std::vector<std::string> writes() const
    {
        std::vector<std::string> result;
        for (const auto &entry : journal)
            if (entry.find(".Caption=") != std::string::npos)
                result.push_back(entry.substr(0, entry.find(".Caption=")));
        return result;
    }

private:
    static std::string name(window::Control c) { return std::string(c.spec().name); }

    void op(std::string what)
    {
        journal.push_back(std::move(what));
        if (failAt == int(journal.size()))
            throw rt::RuntimeError("injected failure of " + journal.back());
    }
};
