#include "ProgramWords.h"

#include "Text.h"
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

} // namespace rt::win32::ProgramWords
