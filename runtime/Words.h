#pragma once

#include <functional>
#include <string>

namespace rt {

// The program's own words (menu entries, tooltips, --help, error lines) in
// the user's language. The backend installs its translator once, before
// anything is said; without one, or for words it has no translation of, the
// words stay English. The window's captions are never translated: they are
// the program's texts, the same in every language.
using Translator = std::function<std::string(const char *context, const char *english)>;
void setTranslator(Translator translator);

// context groups the words as the translation files do ("Usage", "Report").
std::string translate(const char *context, const char *english);

// The words with %1, %2 ... replaced by the arguments, in any order the
// translation puts them.
std::string translateWith(const char *context, const char *english, std::initializer_list<std::string> arguments);

} // namespace rt

// Marks words to be translated where they are said, for the translation
// tools, which look for this name: it is the words themselves.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif
