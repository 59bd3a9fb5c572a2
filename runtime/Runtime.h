#pragma once

#include "Twips.h"
#include "window/Layout.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rt {

enum class Event { Load, Click };

// What the program's own code may ask of the forms runtime that hosts it.
// Every operation either succeeds or throws RuntimeError; End never returns.
class Runtime {
public:
    virtual ~Runtime() = default;

    // Twips per device pixel of the screen the board measures: taken once
    // when the window is built and fixed for the run, so that every length
    // the program converts goes through the same factors.
    virtual float twipsPerPixelX() = 0;
    virtual float twipsPerPixelY() = 0;
    // The size of that screen, asked afresh on every read.
    virtual Twips screenWidth() = 0;
    virtual Twips screenHeight() = 0;

    // A control's outer rectangle in its container's client area.
    virtual Twips left(window::Control control) = 0;
    virtual Twips top(window::Control control) = 0;
    virtual Twips width(window::Control control) = 0;
    virtual Twips height(window::Control control) = 0;

    // The window's outer size, caption and frame included. A write below the
    // smallest size the window system allows keeps that smallest size.
    virtual Twips formWidth() = 0;
    virtual Twips formHeight() = 0;
    virtual void setFormWidth(Twips width) = 0;
    virtual void setFormHeight(Twips height) = 0;

    virtual void setCaption(window::Control label, std::string_view text) = 0;

    virtual std::string text(float value) = 0;
    virtual std::string text(std::int32_t value) = 0;

    // The nearest 32-bit whole number to numerator / denominator, ties to even;
    // ArithmeticError where the division has no such result.
    virtual std::int32_t wholeQuotient(long double numerator, long double denominator) = 0;

    [[noreturn]] virtual void end() = 0;

    // Binds a handler to an event of a control named in the layout. An unknown
    // name, or an event the control cannot raise, throws RuntimeError.
    virtual void bind(std::string_view source, Event event, std::function<void()> handler) = 0;
};

} // namespace rt
