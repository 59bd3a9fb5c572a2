#pragma once

#include "ReportText.h"
#include "Runtime.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// What every backend does alike: the scale of the run and the conversions
// through it, number texts, the quotient rule, End, checking bindings and
// property uses against the layout, the start sequence, and running the
// program's code so that an escaped error is reported and ends the program. A
// backend adds the window, the screen, and how it wires events, shows errors
// and stops.
class CommonRuntime : public Runtime {
public:
    // The factors of the whole run, taken once when the window is built: a
    // DPI change while running changes nothing the board shows or converts.
    float twipsPerPixelX() final;
    float twipsPerPixelY() final;

    std::string text(float value) override;
    std::string text(std::int32_t value) override;
    std::int32_t wholeQuotient(long double numerator, long double denominator) override;
    [[noreturn]] void end() override;
    // Each event is bound once: a second handler for the same event is an
    // error at start-up, not a silent replacement or a second call.
    void bind(std::string_view source, Event event, std::function<void()> handler) final;

    // Raises the load event, then shows the window with the focus on the
    // first control in tab order. False when the program ended on the way.
    bool start();
    // start(), then the event loop; the program's exit status.
    int run();
    // Raises the load event as for the window, then writes the report to
    // stdout instead of showing the window; the program's exit status.
    int print(ReportFormat format = ReportFormat::Text);

    // The report as it stands, each line ended by newline (see
    // reportDocument). Made under the runtime's error handling: nothing when
    // an error ended the program on the way.
    std::optional<std::string> reportText(ReportFormat format, std::string_view newline);

    // Runs code of the program's under the runtime's error handling. False when
    // it ended the program (End or an error); exitStatus() then tells how.
    bool dispatch(const std::function<void()> &code);
    std::optional<int> exitStatus() const { return m_exitStatus; }

    // The one line an error leaves on stderr, also where no runtime exists yet.
    static void writeErrorLine(const std::string &message);

protected:
    enum class Property { Left, Top, Width, Height, Caption };
    // RuntimeError unless the control has the property: lines have none of
    // these, and only labels take a caption.
    static void requireProperty(window::Control control, Property property);

    // The text a label shows now.
    virtual std::string caption(window::Control label) const = 0;
    // Where the numbers come from, asked afresh for each report.
    virtual PlatformFacts platformFacts() = 0;

    // Takes the scale of the run from the screen's device pixels per inch
    // and the size of the backend's own pixel in device pixels (1 where the
    // backend works in device pixels; a Wayland output's scale under Qt).
    // The factors the program reads are per device pixel; the conversions
    // below are in the backend's pixels.
    void takeScale(double dotsPerInchX, double dotsPerInchY, double devicePixelsPerPixel = 1.0);
    // Device pixels per backend pixel, as taken.
    double devicePixelsPerPixel() const;
    // The DPI across and down the screen that scale was taken from.
    double dotsPerInchX() const;
    double dotsPerInchY() const;
    // The report as it stands; throws what the backend's facts throw.
    Report makeReport();
    // Each report label's tooltip and accessible description, in the order
    // of window::reportLabels: its meaning in the user's words, then its
    // pixels and source. Where the facts cannot be read now, the meaning
    // alone: the copied report, made the same way, says what went wrong.
    std::vector<std::string> labelDescriptions();
    int pixelsX(Twips length) const;
    int pixelsY(Twips length) const;
    Twips twipsX(int pixels) const;
    Twips twipsY(int pixels) const;

    virtual void bindClick(window::Control button, std::function<void()> handler) = 0;
    // Shows the window and gives the focus to this control.
    virtual void show(window::Control firstFocus) = 0;
    // Runs the event loop until finish(); its status.
    virtual int eventLoop() = 0;
    // Tells the user what went wrong (the error line is already written); the
    // program ends right after.
    virtual void reportError(const std::string &message) = 0;
    // Stops the program: hides the window and leaves the event loop.
    virtual void finish(int status) = 0;

private:
    struct Scale {
        float perPixelX; // twips per device pixel
        float perPixelY;
        float perUnitX; // twips per backend pixel
        float perUnitY;
        double devicePixelsPerPixel;
        double dotsPerInchX;
        double dotsPerInchY;
    };
    bool load();
    const Scale &scale() const;

    std::optional<Scale> m_scale;
    std::function<void()> m_load;
    bool m_loadBound = false;
    std::array<bool, window::layout.size()> m_clickBound{};
    std::optional<int> m_exitStatus;
};

} // namespace rt
