#include "ReportText.h"

#include "Arithmetic.h"
#include "LabelMeanings.h"
#include "Version.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace rt {

namespace {

// Numbers in the locale-independent form the labels use ("96", "98.5").
std::string number(double value)
{
    return numberText(float(value));
}

// Device pixels from twips, or the DPI a factor stands for: to two places,
// which is whole where they are (twips are made from whole pixels, and a
// factor's text has only the digits it needs); never in the locale's form.
std::string pixelsText(double pixels)
{
    if (!std::isfinite(pixels))
        return numberText(float(pixels));
    return numberText(float(std::round(pixels * 100.0) / 100.0));
}

// A window manager names itself: whatever it says stays on one line.
std::string oneLine(std::string text)
{
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return text;
}

// The number a label's text ends with ("Top= 1230", "ширина рамки?: NaN");
// empty when it ends with none (a placeholder caption).
std::optional<double> trailingNumber(const std::string &caption)
{
    const std::size_t space = caption.rfind(' ');
    const std::string token = caption.substr(space == std::string::npos ? 0 : space + 1);
    if (token == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (token == "Infinity" || token == "-Infinity")
        return token[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    double value = 0.0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.empty() || result.ec != std::errc() || result.ptr != token.data() + token.size())
        return std::nullopt;
    return value;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The two whole numbers of the screen-size text ("высота 1080 x ширина1920").
std::optional<std::pair<long, long>> numberPair(const std::string &caption)
{
    std::vector<long> found;
    for (std::size_t i = 0; i < caption.size();) {
        const bool sign = caption[i] == '-' && i + 1 < caption.size() && isDigit(caption[i + 1]);
        if (!sign && !isDigit(caption[i])) {
            ++i;
            continue;
        }
        long value = 0;
        const auto result = std::from_chars(caption.data() + i, caption.data() + caption.size(), value);
        found.push_back(value);
        i = std::size_t(result.ptr - caption.data());
    }
    if (found.size() != 2)
        return std::nullopt;
    return std::pair(found[0], found[1]);
}

float perPixel(const Report &report, Axis axis)
{
    return axis == Axis::X ? report.twipsPerPixelX : report.twipsPerPixelY;
}

// What a label's number comes to in device pixels, or the DPI a factor
// stands for.
struct Reading {
    std::optional<double> value;  // the label's own number
    std::optional<double> pixels; // twips in device pixels
    std::optional<double> dpi;    // a factor as dots per inch
    std::optional<std::pair<long, long>> screen;
};

Reading reading(const Report &report, std::size_t index)
{
    const LabelMeaning &meaning = labelMeanings[index];
    const std::string &caption = report.captions[index];
    Reading read;
    if (meaning.measure == Measure::ScreenPixels) {
        read.screen = numberPair(caption);
        return read;
    }
    read.value = trailingNumber(caption);
    if (!read.value)
        return read;
    if (meaning.measure == Measure::TwipsPerPixel) {
        if (*read.value > 0.0)
            read.dpi = 1440.0 / *read.value;
    } else if (perPixel(report, meaning.axis) > 0.0f) {
        read.pixels = *read.value / double(perPixel(report, meaning.axis));
    }
    return read;
}

std::string dpiPair(double x, double y)
{
    return x == y ? number(x) : number(x) + " x " + number(y);
}

std::string monitorText(const PlatformFacts::Monitor &monitor, bool place)
{
    std::string text = monitor.name.empty() ? "" : monitor.name + " ";
    text.append(std::to_string(monitor.width)).append("x").append(std::to_string(monitor.height));
    if (place && monitor.placed)
        text.append(monitor.x < 0 ? "" : "+").append(std::to_string(monitor.x))
            .append(monitor.y < 0 ? "" : "+").append(std::to_string(monitor.y));
    return text;
}

std::string managerText(const PlatformFacts::Manager &manager)
{
    switch (manager.kind) {
    case PlatformFacts::Manager::Kind::None:
        return "none";
    case PlatformFacts::Manager::Kind::Unnamed:
        return "unnamed";
    case PlatformFacts::Manager::Kind::Named:
        break;
    }
    return oneLine(manager.name);
}

std::string frameText(const PlatformFacts::Frame &frame)
{
    if (!frame.margins)
        return "unknown: " + frame.source;
    const auto &m = *frame.margins;
    return "left " + std::to_string(m.left) + ", top " + std::to_string(m.top) + ", right "
           + std::to_string(m.right) + ", bottom " + std::to_string(m.bottom) + " px (" + frame.source + ")";
}

// What a label's number is and where it came from, as one line says it.
std::string labelSaid(const Report &report, std::size_t index)
{
    const LabelSource source = labelSource(report, index);
    return source.detail.empty() ? source.meaning : source.meaning + ": " + source.detail;
}

// The lines on the platform's facts, each as (name, text); the labels' own
// follow them in the text and stand in the Markdown table.
std::vector<std::pair<std::string, std::string>> factLines(const Report &report)
{
    const PlatformFacts &facts = report.facts;
    std::vector<std::pair<std::string, std::string>> lines;
    std::string dpi = dpiPair(facts.dpi.x, facts.dpi.y) + " dpi (" + facts.dpi.source + ")";
    if (facts.dpi.physicalX && facts.dpi.physicalY)
        dpi.append("; physical ").append(dpiPair(*facts.dpi.physicalX, *facts.dpi.physicalY)).append(" dpi");
    lines.emplace_back("DPI", dpi);
    if (!facts.dpi.desktopValue.empty())
        lines.emplace_back("Desktop's DPI", facts.dpi.desktopValue);
    std::string scale = number(facts.dpi.outputScale);
    if (!facts.dpi.scaleSource.empty())
        scale.append(" (").append(facts.dpi.scaleSource).append(")");
    if (facts.dpi.outputScale != 1.0)
        scale.append("; ").append(dpiPair(report.dotsPerInchX, report.dotsPerInchY)).append(" dpi in device pixels");
    lines.emplace_back("Output scale", scale);
    lines.emplace_back("Twips per pixel", dpiPair(report.twipsPerPixelX, report.twipsPerPixelY) + ", which stand for "
                                              + dpiPair(1440.0 / report.twipsPerPixelX, 1440.0 / report.twipsPerPixelY)
                                              + " dpi");
    lines.emplace_back("Monitor", monitorText(facts.monitor, true) + " (" + facts.monitor.chosen + ")");
    std::string role = facts.manager.role;
    if (role[0] >= 'a' && role[0] <= 'z')
        role[0] = char(role[0] - 'a' + 'A');
    lines.emplace_back(role, managerText(facts.manager));
    lines.emplace_back("Frame", frameText(facts.frame));
    if (facts.smallestClient)
        lines.emplace_back("Smallest client", std::to_string(facts.smallestClient->width) + "x"
                                                  + std::to_string(facts.smallestClient->height) + " px ("
                                                  + facts.smallestSource + ")");
    return lines;
}

std::string markdownEscaped(const std::string &text)
{
    std::string escaped;
    for (const char c : text) {
        if (std::string_view("\\`*_[]<>|#").find(c) != std::string_view::npos)
            escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

std::string jsonString(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20 || u == 0x7f) {
            static constexpr char hex[] = "0123456789abcdef";
            out.append("\\u00").push_back(hex[u >> 4]);
            out.push_back(hex[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

std::string jsonNumber(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return "null";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, *value);
    return std::string(buffer, result.ptr);
}

// A JSON object written member by member.
class JsonObject {
public:
    JsonObject &add(std::string_view name, const std::string &json)
    {
        m_text.append(m_text.size() > 1 ? ", " : "").append(jsonString(std::string(name))).append(": ").append(json);
        return *this;
    }
    JsonObject &text(std::string_view name, const std::string &value) { return add(name, jsonString(value)); }
    JsonObject &num(std::string_view name, std::optional<double> value) { return add(name, jsonNumber(value)); }
    std::string str() const { return m_text + "}"; }

private:
    std::string m_text = "{";
};

std::string jsonDocument(const Report &report, std::string_view newline)
{
    const PlatformFacts &facts = report.facts;
    JsonObject dpi;
    dpi.num("x", report.dotsPerInchX).num("y", report.dotsPerInchY).text("unit", "dots per inch, device pixels");
    dpi.num("toolkitX", facts.dpi.x).num("toolkitY", facts.dpi.y).text("source", facts.dpi.source);
    dpi.add("desktopValue", facts.dpi.desktopValue.empty() ? "null" : jsonString(facts.dpi.desktopValue));
    dpi.num("outputScale", facts.dpi.outputScale).text("outputScaleSource", facts.dpi.scaleSource);
    dpi.num("physicalX", facts.dpi.physicalX).num("physicalY", facts.dpi.physicalY);

    JsonObject factors;
    factors.num("x", report.twipsPerPixelX).num("y", report.twipsPerPixelY);
    factors.num("dpiX", 1440.0 / report.twipsPerPixelX).num("dpiY", 1440.0 / report.twipsPerPixelY);

    JsonObject monitor;
    monitor.add("name", facts.monitor.name.empty() ? "null" : jsonString(facts.monitor.name));
    monitor.num("x", facts.monitor.x).num("y", facts.monitor.y);
    monitor.num("width", facts.monitor.width).num("height", facts.monitor.height);
    monitor.text("unit", "px").text("chosen", facts.monitor.chosen);

    static constexpr const char *kinds[] = {"none", "unnamed", "named"};
    JsonObject manager;
    manager.text("role", facts.manager.role).text("kind", kinds[int(facts.manager.kind)]);
    manager.add("name", facts.manager.kind == PlatformFacts::Manager::Kind::Named ? jsonString(oneLine(facts.manager.name))
                                                                                : "null");

    JsonObject frame;
    frame.add("known", facts.frame.margins ? "true" : "false");
    if (facts.frame.margins) {
        frame.num("left", facts.frame.margins->left).num("top", facts.frame.margins->top);
        frame.num("right", facts.frame.margins->right).num("bottom", facts.frame.margins->bottom);
        frame.text("unit", "px");
    }
    frame.text("source", facts.frame.source);

    std::string smallest = "null";
    if (facts.smallestClient) {
        JsonObject kept;
        kept.num("width", facts.smallestClient->width).num("height", facts.smallestClient->height);
        kept.text("unit", "px").text("source", facts.smallestSource);
        smallest = kept.str();
    }

    std::string labels = "[";
    for (std::size_t i = 0; i < labelMeanings.size(); ++i) {
        const LabelMeaning &meaning = labelMeanings[i];
        const Reading read = reading(report, i);
        JsonObject label;
        label.text("name", std::string(meaning.label.spec().name)).text("text", report.captions[i]);
        label.text("meaning", std::string(meaning.meaning));
        switch (meaning.measure) {
        case Measure::TwipsPerPixel:
            label.num("value", read.value).text("unit", "twips per pixel").num("dpi", read.dpi);
            break;
        case Measure::Position:
        case Measure::SmallestOuter:
            label.num("value", read.value).text("unit", "twips").num("pixels", read.pixels);
            break;
        case Measure::ScreenPixels:
            label.num("height", read.screen ? std::optional<double>(read.screen->first) : std::nullopt);
            label.num("width", read.screen ? std::optional<double>(read.screen->second) : std::nullopt);
            label.text("unit", "px");
            break;
        }
        labels.append(i ? "," : "").append(newline).append("    ").append(label.str());
    }
    labels.append(newline).append("  ]");

    const std::pair<std::string_view, std::string> members[] = {
        {"program", jsonString("coordboard")},
        {"version", jsonString(std::string(programVersion()))},
        {"header", jsonString(reportHeader(report))},
        {"platform", jsonString(facts.platform)},
        {"toolkit", jsonString(facts.toolkit)},
        {"dpi", dpi.str()},
        {"twipsPerPixel", factors.str()},
        {"monitor", monitor.str()},
        {"manager", manager.str()},
        {"frame", frame.str()},
        {"smallestClient", smallest},
        {"labels", labels},
    };
    // One member to a line, so that a person can read it too.
    std::string out = "{";
    for (const auto &[name, json] : members)
        out.append(out.size() > 1 ? "," : "").append(newline).append("  ").append(jsonString(std::string(name)))
            .append(": ").append(json);
    return out.append(newline).append("}").append(newline);
}

std::string markdownDocument(const Report &report, std::string_view newline)
{
    std::string out = "**" + markdownEscaped(reportHeader(report)) + "**";
    out.append(newline).append(newline);
    out.append("| label | shows | in pixels | what it is, where it comes from |").append(newline);
    out.append("|---|---|---|---|").append(newline);
    for (std::size_t i = 0; i < labelMeanings.size(); ++i) {
        const LabelMeaning &meaning = labelMeanings[i];
        const Reading read = reading(report, i);
        std::string pixels;
        if (read.pixels)
            pixels = pixelsText(*read.pixels) + " px";
        else if (read.dpi)
            pixels = pixelsText(*read.dpi) + " dpi";
        else if (read.screen)
            pixels = std::to_string(read.screen->first) + " x " + std::to_string(read.screen->second) + " px";
        out.append("| ").append(meaning.label.spec().name).append(" | ").append(markdownEscaped(report.captions[i]));
        out.append(" | ").append(pixels).append(" | ").append(markdownEscaped(labelSaid(report, i))).append(" |");
        out.append(newline);
    }
    out.append(newline);
    for (const auto &[name, text] : factLines(report))
        out.append("- **").append(markdownEscaped(name)).append(":** ").append(markdownEscaped(text)).append(newline);
    return out;
}

std::string textDocument(const Report &report, std::string_view newline)
{
    std::string out = reportHeader(report);
    out.append(newline);
    for (std::size_t i = 0; i < window::reportLabels.size(); ++i)
        out.append(window::reportLabels[i].spec().name).append(1, '\t').append(report.captions[i]).append(newline);
    out.append(newline).append("Where the numbers come from:").append(newline);
    for (const auto &[name, text] : factLines(report))
        out.append(name).append(": ").append(oneLine(text)).append(newline);
    for (std::size_t i = 0; i < labelMeanings.size(); ++i)
        out.append(labelMeanings[i].label.spec().name).append(": ").append(oneLine(labelSaid(report, i))).append(newline);
    return out;
}

} // namespace

std::optional<ReportFormat> reportFormat(std::string_view name)
{
    if (name == "text")
        return ReportFormat::Text;
    if (name == "markdown")
        return ReportFormat::Markdown;
    if (name == "json")
        return ReportFormat::Json;
    return std::nullopt;
}

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about
// "..." + std::string(...).
std::string reportHeader(const Report &report)
{
    const PlatformFacts &facts = report.facts;
    std::string line = "coordboard ";
    line.append(programVersion()).append("; platform ").append(facts.platform);
    if (facts.monitor.width > 0)
        line.append("; ").append(facts.platform == "wayland" ? "output " : "monitor ")
            .append(monitorText(facts.monitor, false));
    line.append("; ").append(facts.manager.role).append(" ").append(managerText(facts.manager));
    line.append("; ").append(number(report.dotsPerInchX));
    if (report.dotsPerInchY != report.dotsPerInchX)
        line.append(" x ").append(number(report.dotsPerInchY));
    line.append(" dpi; output scale ").append(number(facts.dpi.outputScale));
    line.append("; ").append(facts.toolkit);
    if (!facts.frame.margins)
        line.append("; ").append(facts.frame.source);
    return oneLine(line);
}

std::string reportDocument(const Report &report, ReportFormat format, std::string_view newline)
{
    switch (format) {
    case ReportFormat::Markdown:
        return markdownDocument(report, newline);
    case ReportFormat::Json:
        return jsonDocument(report, newline);
    case ReportFormat::Text:
        break;
    }
    return textDocument(report, newline);
}

LabelSource labelSource(const Report &report, std::size_t index)
{
    const LabelMeaning &meaning = labelMeanings[index];
    const Reading read = reading(report, index);
    const PlatformFacts &facts = report.facts;
    LabelSource source{std::string(meaning.meaning), {}};
    switch (meaning.measure) {
    case Measure::TwipsPerPixel:
        if (read.value && read.dpi)
            source.detail = number(*read.value) + " twips per pixel = " + pixelsText(*read.dpi) + " dpi ("
                            + facts.dpi.source + ")";
        break;
    case Measure::Position:
        if (read.value && read.pixels)
            source.detail = number(*read.value) + " twips = " + pixelsText(*read.pixels) + " px";
        break;
    case Measure::SmallestOuter: {
        if (!read.value)
            break;
        if (std::isnan(*read.value)) {
            source.detail = "unknown: " + facts.frame.source;
            break;
        }
        if (!read.pixels)
            break;
        source.detail = number(*read.value) + " twips = " + pixelsText(*read.pixels) + " px";
        if (facts.smallestClient) {
            const bool down = meaning.axis == Axis::Y;
            const int client = down ? facts.smallestClient->height : facts.smallestClient->width;
            source.detail.append("; client ").append(std::to_string(client)).append(" px (")
                .append(facts.smallestSource).append(")");
        }
        if (facts.frame.margins) {
            const auto &m = *facts.frame.margins;
            const int frame = meaning.axis == Axis::Y ? m.top + m.bottom : m.left + m.right;
            source.detail.append(facts.smallestClient ? " + " : "; ").append("frame ").append(std::to_string(frame))
                .append(" px (").append(facts.frame.source).append(")");
        }
        break;
    }
    case Measure::ScreenPixels:
        if (read.screen)
            source.detail = std::to_string(read.screen->first) + " x " + std::to_string(read.screen->second)
                            + " px, " + monitorText(facts.monitor, true) + " (" + facts.monitor.chosen + ")";
        break;
    }
    return source;
}

} // namespace rt
