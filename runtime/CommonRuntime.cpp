/*
 * Holds the scale taken from the screen and answers every conversion and number text through it.
 * It runs the program's code through dispatch, which turns End and escaped errors into an exit
 * status and stops the backend. bind accepts one handler per event and checks it against the
 * layout. start, run and print each raise the load event through dispatch first, then show the
 * window, enter the event loop or write the report. Once an exit status is set, dispatch runs
 * nothing more, so the first ending is the one that counts.
 */
#include "CommonRuntime.h"

#include "Arithmetic.h"
#include "Errors.h"
#include "LabelMeanings.h"
#include "Words.h"

#include <cmath>
#include <cstdio>

namespace rt {

void CommonRuntime::takeScale(double dotsPerInchX, double dotsPerInchY, double devicePixelsPerPixel)
{
    // The negated test rejects NaN as well as infinities, zero and negatives.
    if (!(std::isfinite(devicePixelsPerPixel) && devicePixelsPerPixel > 0.0))
        throw RuntimeError("The screen reports " + numberText(float(devicePixelsPerPixel))
                           + " device pixels per pixel: no scale follows from it");
    const float perPixelX = twipsPerPixel(dotsPerInchX);
    const float perPixelY = twipsPerPixel(dotsPerInchY);
    // Each per-unit factor is the per-device-pixel factor times the device pixels per pixel,
    // computed in double and narrowed, e.g. 15 twips per device pixel at 2 device pixels per pixel
    // gives 30 twips per backend pixel.
    m_scale = Scale{perPixelX,
                    perPixelY,
                    float(double(perPixelX) * devicePixelsPerPixel),
                    float(double(perPixelY) * devicePixelsPerPixel),
                    devicePixelsPerPixel,
                    dotsPerInchX,
                    dotsPerInchY};
}

double CommonRuntime::devicePixelsPerPixel() const
{
    return scale().devicePixelsPerPixel;
}

double CommonRuntime::dotsPerInchX() const
{
    return scale().dotsPerInchX;
}

double CommonRuntime::dotsPerInchY() const
{
    return scale().dotsPerInchY;
}

const CommonRuntime::Scale &CommonRuntime::scale() const
{
    // Every factor, DPI and conversion goes through here, so using any of them before takeScale
    // throws a RuntimeError.
    if (!m_scale)
        throw RuntimeError("The screen cannot be read: no screen is connected");
    return *m_scale;
}

float CommonRuntime::twipsPerPixelX()
{
    return scale().perPixelX;
}

float CommonRuntime::twipsPerPixelY()
{
    return scale().perPixelY;
}

int CommonRuntime::pixelsX(Twips length) const
{
    // The conversions use the factors per backend pixel, not the per-device-pixel factors that
    // twipsPerPixelX returns.
    return toPixels(length, scale().perUnitX);
}

int CommonRuntime::pixelsY(Twips length) const
{
    return toPixels(length, scale().perUnitY);
}

Twips CommonRuntime::twipsX(int pixels) const
{
    return toTwips(pixels, scale().perUnitX);
}

Twips CommonRuntime::twipsY(int pixels) const
{
    return toTwips(pixels, scale().perUnitY);
}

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

void CommonRuntime::requireProperty(window::Control control, Property property)
{
    // Indexed by the enum's value, so this list must keep Property's order.
    static constexpr const char *names[] = {"Left", "Top", "Width", "Height", "Caption"};
    const window::Kind kind = control.spec().kind;
    // Caption belongs to labels alone; every other property belongs to every kind but a line.
    const bool has = property == Property::Caption ? kind == window::Kind::Label : kind != window::Kind::Line;
    if (!has)
        throw RuntimeError(quoted(control.spec().name) + " has no property " + names[int(property)]);
}

void CommonRuntime::bind(std::string_view source, Event event, std::function<void()> handler)
{
    const auto control = window::find(source);
    if (!control)
        throw RuntimeError("No control named " + quoted(source) + " to bind a handler to");
    const window::Kind kind = control->spec().kind;
    // The flag is set before the handler is stored or wired. A second bind of the same event
    // throws.
    const auto bindOnce = [&](bool &bound) {
        if (bound)
            throw RuntimeError(quoted(control->spec().name) + " already has a handler for that event");
        bound = true;
    };
    // Load is accepted only on the form and Click only on a button; every other pair throws. Click
    // flags are indexed by the control's index in the layout.
    if (event == Event::Load && kind == window::Kind::Form) {
        bindOnce(m_loadBound);
        m_load = std::move(handler);
        return;
    }
    if (event == Event::Click && kind == window::Kind::Button) {
        bindOnce(m_clickBound[control->index]);
        return bindClick(*control, std::move(handler));
    }
    throw RuntimeError(quoted(control->spec().name) + " raises no such event");
}

bool CommonRuntime::load()
{
    // With no load handler bound, loading succeeds without running anything.
    return !m_load || dispatch(m_load);
}

bool CommonRuntime::start()
{
    if (!load())
        return false;
    show(window::tabOrder.front());
    return true;
}

int CommonRuntime::run()
{
    // A false start means dispatch has already set the exit status, so it is there to read.
    if (!start())
        return *m_exitStatus;
    const int status = eventLoop();
    // An exit status set while the loop ran, by End or an error, takes over the loop's own status.
    return m_exitStatus.value_or(status);
}

int CommonRuntime::print(ReportFormat format)
{
    if (!load())
        return *m_exitStatus;
    const std::optional<std::string> text = reportText(format, "\n");
    if (!text)
        return *m_exitStatus;
    std::fwrite(text->data(), 1, text->size(), stdout);
    // A failed write shows at the flush or in the stream's error flag, and the run then ends with
    // 1.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        writeErrorLine("the report could not be written to the standard output");
        return 1;
    }
    return 0;
}

Report CommonRuntime::makeReport()
{
    // Captions are read in the order of window::reportLabels, the same order reportLines and
    // labelMeanings follow.
    Report made{platformFacts(), scale().dotsPerInchX, scale().dotsPerInchY, scale().perPixelX, scale().perPixelY, {}};
    for (const window::Control label : window::reportLabels)
        made.captions.push_back(caption(label));
    return made;
}

std::vector<std::string> CommonRuntime::labelDescriptions()
{
    std::optional<Report> made;
    try {
        // An error from the facts is dropped here. The descriptions then fall back to the meanings
        // alone rather than ending the program.
        made = makeReport();
    } catch (const std::exception &) {
    }
    std::vector<std::string> descriptions;
    for (std::size_t i = 0; i < labelMeanings.size(); ++i) {
        // The meanings are string literals: their views end at the terminator.
        std::string text = translate("Report", labelMeanings[i].meaning.data());
        if (made) {
            // Only a non-empty detail is appended, after a colon.
            if (const LabelSource source = labelSource(*made, i); !source.detail.empty())
                text.append(": ").append(source.detail);
        }
        descriptions.push_back(std::move(text));
    }
    return descriptions;
}

std::optional<std::string> CommonRuntime::reportText(ReportFormat format, std::string_view newline)
{
    std::string text;
    if (!dispatch([&] { text = reportDocument(makeReport(), format, newline); }))
        return std::nullopt;
    return text;
}

bool CommonRuntime::dispatch(const std::function<void()> &code)
{
    if (m_exitStatus)
        return false; // the program has ended; nothing more runs
    try {
        code();
        return true;
    } catch (const EndRequest &) {
        // End is no error: status 0, with no error line and no report to the user.
        m_exitStatus = 0;
    } catch (const std::exception &error) {
        // The error line is written before the backend shows the error, as reportError expects.
        writeErrorLine(error.what());
        reportError(error.what());
        m_exitStatus = 1;
    } catch (...) {
        // Nothing may unwind through the toolkit's or the system's frames.
        writeErrorLine("unexpected internal error");
        reportError("unexpected internal error");
        m_exitStatus = 1;
    }
    // Every catch block reaches here, stopping the backend with the status just set.
    finish(*m_exitStatus);
    return false;
}

void CommonRuntime::writeErrorLine(const std::string &message)
{
    // Static, so start-up code can use it before a runtime exists. stderr is flushed at once so
    // the line appears even if the program stops next.
    std::fprintf(stderr, "%s\n", translateWith("Errors", QT_TRANSLATE_NOOP("Errors", "coordboard: error: %1"), {message}).c_str());
    std::fflush(stderr);
}

} // namespace rt
