#pragma once

#include "ReportFacts.h"
#include "window/Layout.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// Everything the report says: the facts of the platform, the scale of the
// run and each report label's text, in the order of window::reportLabels.
struct Report {
    PlatformFacts facts;
    // The DPI the run measures with, in device pixels per inch, and the
    // factors the program read.
    double dotsPerInchX = 0.0;
    double dotsPerInchY = 0.0;
    float twipsPerPixelX = 0.0f;
    float twipsPerPixelY = 0.0f;
    std::vector<std::string> captions;
};

enum class ReportFormat { Text, Markdown, Json };

// The format --format names ("text", "markdown", "json").
std::optional<ReportFormat> reportFormat(std::string_view name);

// The report in one of its forms, each line ended by newline:
//   text: the header line; one line per report label, its name, a tab and
//         the text it shows; then, after an empty line, where the numbers
//         come from, one short line each;
//   markdown: the same as a table and a list that issue trackers render;
//   json: one object with numbers as numbers, for scripts.
std::string reportDocument(const Report &report, ReportFormat format, std::string_view newline);

// The header line alone.
std::string reportHeader(const Report &report);

// What one report label's number is and where it came from, in a sentence
// or two (the label's tooltip); index is its place in window::reportLabels.
struct LabelSource {
    std::string meaning; // what the number is
    std::string detail;  // its pixels and source; may be empty
};
LabelSource labelSource(const Report &report, std::size_t index);

} // namespace rt
