#pragma once

#include <span>

namespace rt::win32 {

// One finished translation of runtime/translations/coordboard_ru.ts: the
// build turns the file into this table (runtime/translations/ts-to-table.py),
// as there is no lrelease or QTranslator for the Windows build. The .ts
// stays the one place the words are written.
struct TranslatedWords {
    const char *context;
    const char *english;
    const char *translation;
};
std::span<const TranslatedWords> russianWords();

// The program's own words in the user's UI language (GetUserDefaultUILanguage;
// under Wine, LANG): Russian from the table above, English otherwise.
class Translation {
public:
    // Before anything is said, also --help and a misuse line, which the
    // command line words before the console is opened: rt::translate
    // answers in the user's language from now on.
    static void install();
};

} // namespace rt::win32
