#include "ProgramWords.h"

#include "Text.h"
#include "runtime/LabelMeanings.h"
#include "runtime/Words.h"

namespace rt::win32::ProgramWords {

std::wstring copyReport()
{
    return widen(translate("ReportCopy", QT_TRANSLATE_NOOP("ReportCopy", "Copy report")));
}

std::wstring copyMarkdown()
{
    return widen(translate("ReportCopy", QT_TRANSLATE_NOOP("ReportCopy", "Copy as Markdown")));
}

std::wstring meaning(std::size_t reportIndex)
{
    // The meanings are string literals: their views end where the literal's
    // terminator is.
    return widen(translate("Report", labelMeanings[reportIndex].meaning.data()));
}

} // namespace rt::win32::ProgramWords
