// Writes what the tests expect of the window, computed from the layout table,
// so that no test file copies a position, a size or a caption:
//
//   coordboard-expected OUT.json OUT.h DPI...
//
// The JSON is for the scripts, the header for the C++ tests. Per DPI: the
// client size in pixels and the text of every position label at start-up.
// A position is shown after a round trip through whole pixels; when that
// round trip leaves a fraction, the text would depend on the program's number
// notation, which the tests check on their own: the tool then refuses.

#include "tests/expected/Reports.h"
#include "window/Layout.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using window::ControlSpec;
using window::Kind;

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + '"';
}

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Form: return "Form";
    case Kind::Button: return "Button";
    case Kind::PictureBox: return "PictureBox";
    case Kind::Label: return "Label";
    case Kind::Line: return "Line";
    }
    return "?";
}

const char *pictureName(window::Picture picture)
{
    switch (picture) {
    case window::Picture::None: return "";
    case window::Picture::A: return "A";
    case window::Picture::B: return "B";
    }
    return "?";
}

// Twips to whole pixels as a window system keeps them: single precision, the
// nearest pixel, ties to even (the default rounding mode).
int pixels(int twips, int dpi)
{
    const float perPixel = 1440.0f / float(dpi);
    return int(std::nearbyint(float(twips) / perPixel));
}

struct Startup {
    int dpi;
    int width;
    int height;
    std::vector<std::string> positions; // in the order of positionReports
};

Startup startupAt(int dpi)
{
    const ControlSpec &form = window::form.spec();
    Startup startup{dpi, pixels(form.rect.width, dpi), pixels(form.rect.height, dpi), {}};
    for (const expected::PositionReport &report : expected::positionReports) {
        const window::Rect rect = window::find(report.box)->spec().rect;
        const bool top = report.edge == expected::Edge::Top;
        const int twips = top ? rect.top : rect.left;
        const float shown = float(pixels(twips, dpi)) * (1440.0f / float(dpi));
        if (shown != std::nearbyint(shown))
            throw std::runtime_error(std::string(report.box) + " at " + std::to_string(dpi)
                                     + " dpi is shown with a fraction: add the expected text by hand");
        startup.positions.push_back((top ? "Top= " : "Left= ") + std::to_string(long(shown)));
    }
    return startup;
}

std::string json(const std::vector<Startup> &startups)
{
    std::ostringstream out;
    out << "{\n  \"form\": " << quoted(window::formName) << ",\n  \"controls\": [\n";
    for (std::size_t i = 0; i < window::layout.size(); ++i) {
        const ControlSpec &c = window::layout[i];
        out << "    {\"name\": " << quoted(c.name) << ", \"kind\": \"" << kindName(c.kind)
            << "\", \"container\": " << quoted(c.container);
        if (c.kind == Kind::Line)
            out << ", \"from\": [" << c.line.from.x << ", " << c.line.from.y << "], \"to\": [" << c.line.to.x << ", "
                << c.line.to.y << "]";
        else
            out << ", \"left\": " << c.rect.left << ", \"top\": " << c.rect.top << ", \"width\": " << c.rect.width
                << ", \"height\": " << c.rect.height;
        out << ", \"caption\": " << quoted(c.caption) << ", \"picture\": \"" << pictureName(c.picture)
            << "\", \"tabIndex\": " << c.tabIndex << "}" << (i + 1 < window::layout.size() ? "," : "") << "\n";
    }
    out << "  ],\n  \"tabOrder\": [";
    for (std::size_t i = 0; i < window::tabOrder.size(); ++i)
        out << (i ? ", " : "") << quoted(window::tabOrder[i].spec().name);
    out << "],\n  \"reportLabels\": [";
    for (std::size_t i = 0; i < expected::reportLabels.size(); ++i)
        out << (i ? ", " : "") << quoted(expected::reportLabels[i]);
    out << "],\n  \"positionLabels\": [";
    for (std::size_t i = 0; i < expected::positionReports.size(); ++i)
        out << (i ? ", " : "") << quoted(expected::positionReports[i].label);
    out << "],\n  \"probePrefixes\": {";
    for (std::size_t i = 0; i < expected::probeReports.size(); ++i)
        out << (i ? ", " : "") << quoted(expected::probeReports[i].label) << ": "
            << quoted(expected::probeReports[i].prefix);
    out << "},\n  \"startup\": {\n";
    for (std::size_t i = 0; i < startups.size(); ++i) {
        const Startup &s = startups[i];
        out << "    \"" << s.dpi << "\": {\"clientSize\": [" << s.width << ", " << s.height << "], \"positions\": {";
        for (std::size_t p = 0; p < s.positions.size(); ++p)
            out << (p ? ", " : "") << quoted(expected::positionReports[p].label) << ": " << quoted(s.positions[p]);
        out << "}}" << (i + 1 < startups.size() ? "," : "") << "\n";
    }
    out << "  }\n}\n";
    return out.str();
}

std::string header(const std::vector<Startup> &startups)
{
    std::ostringstream out;
    out << "// Generated by tests/expected/expected.cpp from the layout table: do not edit.\n"
           "#pragma once\n\n#include <array>\n#include <cstddef>\n#include <string_view>\n\n"
           "namespace expected {\n\n"
           "struct Startup {\n    int dpi;\n    int clientWidth;\n    int clientHeight;\n"
           "    // The texts of m1 ... m8 once the window is up.\n"
           "    std::array<std::string_view, 8> positions;\n};\n\n"
           "inline constexpr std::array<Startup, "
        << startups.size() << "> startups = {{\n";
    for (const Startup &s : startups) {
        out << "    {" << s.dpi << ", " << s.width << ", " << s.height << ", {";
        for (std::size_t p = 0; p < s.positions.size(); ++p)
            out << (p ? ", " : "") << quoted(s.positions[p]);
        out << "}},\n";
    }
    out << "}};\n\n"
           "// The expected values at dpi; nullptr for a DPI the build did not compute.\n"
           "constexpr const Startup *startupAt(int dpi)\n{\n"
           "    for (const Startup &s : startups)\n        if (s.dpi == dpi)\n            return &s;\n"
           "    return nullptr;\n}\n\n} // namespace expected\n";
    return out.str();
}

bool write(const char *path, const std::string &text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    return bool(file.flush());
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::cerr << "usage: coordboard-expected OUT.json OUT.h DPI...\n";
        return 2;
    }
    try {
        std::vector<Startup> startups;
        for (int i = 3; i < argc; ++i)
            startups.push_back(startupAt(std::atoi(argv[i])));
        if (!write(argv[1], json(startups)) || !write(argv[2], header(startups))) {
            std::cerr << "coordboard-expected: cannot write the output\n";
            return 1;
        }
    } catch (const std::exception &error) {
        std::cerr << "coordboard-expected: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
