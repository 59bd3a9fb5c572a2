#pragma once

namespace rt::qt {

// The program's own words in the language of the user's locale, from the
// translations built into the program (Qt's .qm, made from
// runtime/translations at build time). English needs none.
class Translation {
public:
    // Before anything is said, also --help with no display: rt::translate
    // speaks the locale's language from now on.
    static void load();
    // Once the application exists: QCoreApplication::translate does too.
    static void install();
};

} // namespace rt::qt
