#include "CommonRuntime.h"

#include "Arithmetic.h"
#include "Errors.h"

namespace rt {

std::string CommonRuntime::text(float value)
{
    return numberText(value);
}

std::string CommonRuntime::text(std::int32_t value)
{
    return numberText(value);
}

std::int32_t CommonRuntime::wholeQuotient(long double numerator, long double denominator)
{
    return rt::wholeQuotient(numerator, denominator);
}

void CommonRuntime::end()
{
    throw EndRequest{};
}

void CommonRuntime::bind(std::string_view source, Event event, std::function<void()> handler)
{
    const auto control = window::find(source);
    if (!control)
        throw RuntimeError("No control named " + quoted(source)
                           + " to bind a handler to");
    const window::Kind kind = control->spec().kind;
    if (event == Event::Load && kind == window::Kind::Form)
        return bindLoad(std::move(handler));
    if (event == Event::Click && kind == window::Kind::Button)
        return bindClick(*control, std::move(handler));
    throw RuntimeError(quoted(control->spec().name) + " raises no such event");
}

bool CommonRuntime::dispatch(const std::function<void()> &code)
{
    if (m_exitStatus)
        return false; // the program has ended; nothing more runs
    try {
        code();
        return true;
    } catch (const EndRequest &) {
        m_exitStatus = 0;
    } catch (const std::exception &error) {
        reportError(error.what());
        m_exitStatus = 1;
    } catch (...) {
        // Nothing may unwind through the toolkit's or the system's frames.
        reportError("unexpected internal error");
        m_exitStatus = 1;
    }
    finish(*m_exitStatus);
    return false;
}

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about
// "'" + std::string(...) + "'".
std::string CommonRuntime::quoted(std::string_view name)
{
    std::string text(1, '\'');
    text.append(name).push_back('\'');
    return text;
}

} // namespace rt
