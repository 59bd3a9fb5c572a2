#include "Words.h"

#include <utility>

namespace rt {

namespace {

Translator &installed()
{
    static Translator translator;
    return translator;
}

} // namespace

void setTranslator(Translator translator)
{
    installed() = std::move(translator);
}

std::string translate(const char *context, const char *english)
{
    if (installed()) {
        std::string words = installed()(context, english);
        if (!words.empty())
            return words;
    }
    return english;
}

std::string translateWith(const char *context, const char *english, std::initializer_list<std::string> arguments)
{
    const std::string pattern = translate(context, english);
    std::string words;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] == '%' && next >= '1' && next <= '9' && std::size_t(next - '1') < arguments.size()) {
            words.append(*(arguments.begin() + (next - '1')));
            ++i;
        } else {
            words.push_back(pattern[i]);
        }
    }
    return words;
}

} // namespace rt
