#include "Translation.h"

#include "runtime/Words.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace rt::win32 {

void Translation::install()
{
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_RUSSIAN)
        return;
    // A few dozen entries, asked a few dozen times a run: a scan costs less
    // than building an index at every start.
    setTranslator([](const char *context, const char *english) -> std::string {
        for (const TranslatedWords &words : russianWords()) {
            if (std::strcmp(words.context, context) == 0 && std::strcmp(words.english, english) == 0)
                return words.translation;
        }
        return {};
    });
}

} // namespace rt::win32
