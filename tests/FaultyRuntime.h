#pragma once

// Wraps a real runtime and makes one chosen operation fail, so that the real
// runtime's error handling (report, status, window never shown) can be tested
// against failures the window system cannot be made to produce on demand.

#include "runtime/Errors.h"
#include "runtime/Runtime.h"

#include <string>
#include <vector>

class FaultyRuntime : public rt::Runtime {
public:
    FaultyRuntime(rt::Runtime &real, int failAt) : m_real(real), m_failAt(failAt) {}

    std::vector<std::string> operations; // names of the operations asked, in order

    float twipsPerPixelX() override { return op("TwipsPerPixelX"), m_real.twipsPerPixelX(); }
    float twipsPerPixelY() override { return op("TwipsPerPixelY"), m_real.twipsPerPixelY(); }
    rt::Twips screenWidth() override { return op("Screen.Width"), m_real.screenWidth(); }
    rt::Twips screenHeight() override { return op("Screen.Height"), m_real.screenHeight(); }
    rt::Twips left(window::Control c) override { return op(name(c) + ".Left"), m_real.left(c); }
    rt::Twips top(window::Control c) override { return op(name(c) + ".Top"), m_real.top(c); }
    rt::Twips width(window::Control c) override { return op(name(c) + ".Width"), m_real.width(c); }
    rt::Twips height(window::Control c) override { return op(name(c) + ".Height"), m_real.height(c); }
    rt::Twips formWidth() override { return op("Form.Width"), m_real.formWidth(); }
    rt::Twips formHeight() override { return op("Form.Height"), m_real.formHeight(); }
    void setFormWidth(rt::Twips w) override { op("Form.Width="), m_real.setFormWidth(w); }
    void setFormHeight(rt::Twips h) override { op("Form.Height="), m_real.setFormHeight(h); }
    void setCaption(window::Control c, std::string_view text) override
    {
        op(name(c) + ".Caption="), m_real.setCaption(c, text);
    }
    std::string text(float value) override { return op("Text"), m_real.text(value); }
    std::string text(std::int32_t value) override { return op("Text"), m_real.text(value); }
    std::int32_t wholeQuotient(long double n, long double d) override { return op("Quotient"), m_real.wholeQuotient(n, d); }
    [[noreturn]] void end() override
    {
        op("End");
        m_real.end();
        throw rt::EndRequest{}; // not reached; the compiler cannot see through the virtual call
    }
    void bind(std::string_view source, rt::Event event, std::function<void()> handler) override
    {
        m_real.bind(source, event, std::move(handler));
    }

private:
    static std::string name(window::Control c) { return std::string(c.spec().name); }

    void op(std::string what)
    {
        operations.push_back(std::move(what));
        if (m_failAt == int(operations.size()))
            throw rt::RuntimeError("Injected failure of " + operations.back());
    }

    rt::Runtime &m_real;
    int m_failAt;
};
