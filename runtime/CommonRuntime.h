#pragma once

#include "Runtime.h"

#include <functional>
#include <optional>
#include <string>

namespace rt {

// What every backend does alike: number texts, the quotient rule, End,
// checking a binding against the layout, and running the program's code so
// that an escaped error is reported and ends the program. A backend adds the
// window, the screen, and how it wires events, shows errors and stops.
class CommonRuntime : public Runtime {
public:
    std::string text(float value) override;
    std::string text(std::int32_t value) override;
    std::int32_t wholeQuotient(long double numerator, long double denominator) override;
    [[noreturn]] void end() override;
    void bind(std::string_view source, Event event, std::function<void()> handler) final;

    // Runs code of the program's under the runtime's error handling. False when
    // it ended the program (End or an error); exitStatus() then tells how.
    bool dispatch(const std::function<void()> &code);
    std::optional<int> exitStatus() const { return m_exitStatus; }

protected:
    virtual void bindLoad(std::function<void()> handler) = 0;
    virtual void bindClick(window::Control button, std::function<void()> handler) = 0;
    // Tells the user what went wrong; the program ends right after.
    virtual void reportError(const std::string &message) = 0;
    // Stops the program: hides the window and leaves the event loop.
    virtual void finish(int status) = 0;

    static std::string quoted(std::string_view name);

private:
    std::optional<int> m_exitStatus;
};

} // namespace rt
