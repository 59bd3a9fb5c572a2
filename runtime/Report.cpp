/*
 * Builds the plain lines of the report. The first line names the program, platform, window
 * manager, DPI, output scale and toolkit; then comes one line per report label. Numbers are
 * narrowed to float and go through numberText, so they read as the labels do.
 */
#include "Report.h"

#include "Arithmetic.h"
#include "CommandLine.h"

namespace rt {

namespace {

// Numbers in the locale-independent form the labels use ("96", "98.5").
std::string number(double value)
{
    // Narrowing to float first: 96.0 gives "96", 98.5 gives "98.5".
    return numberText(float(value));
}

std::string headerLine(const ReportHeader &header)
{
    std::string line = "coordboard " + std::string(programVersion());
    line += "; platform " + header.facts.platform;
    if (!header.facts.windowManager.empty())
        line += "; window manager " + header.facts.windowManager;
    line += "; " + number(header.dotsPerInchX);
    // Equal DPIs show once, as "96 dpi"; unequal ones as "96 x 120 dpi".
    if (header.dotsPerInchY != header.dotsPerInchX)
        line += " x " + number(header.dotsPerInchY);
    line += " dpi; output scale " + number(header.facts.outputScale);
    line += "; " + header.facts.toolkit;
    // A window manager names itself: whatever it says stays on one line.
    for (char &c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return line;
}

} // namespace

std::vector<std::string> reportLines(const ReportHeader &header,
                                     const std::function<std::string(window::Control)> &caption)
{
    std::vector<std::string> lines{headerLine(header)};
    for (const window::Control label : window::reportLabels)
        lines.push_back(std::string(label.spec().name) + '\t' + caption(label));
    return lines;
}

} // namespace rt
