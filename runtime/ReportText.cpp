#include "ReportText.h"

#include "Arithmetic.h"
#include "Version.h"

namespace rt {

namespace {

// Numbers in the locale-independent form the labels use ("96", "98.5").
std::string number(double value)
{
    return numberText(float(value));
}

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about
// "..." + std::string(...).
std::string headerLine(const ReportHeader &header)
{
    std::string line = "coordboard ";
    line.append(programVersion()).append("; platform ").append(header.facts.platform);
    if (!header.facts.screen.empty())
        line.append("; ").append(header.facts.screen);
    if (!header.facts.windowManager.empty())
        line.append("; window manager ").append(header.facts.windowManager);
    line.append("; ").append(number(header.dotsPerInchX));
    if (header.dotsPerInchY != header.dotsPerInchX)
        line.append(" x ").append(number(header.dotsPerInchY));
    line.append(" dpi; output scale ").append(number(header.facts.outputScale));
    line.append("; ").append(header.facts.toolkit);
    if (!header.facts.frameUnknown.empty())
        line.append("; ").append(header.facts.frameUnknown);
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
        lines.push_back(std::string(label.spec().name).append(1, '\t').append(caption(label)));
    return lines;
}

} // namespace rt
