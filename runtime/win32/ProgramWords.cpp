#include "ProgramWords.h"

#include "Text.h"
#include "runtime/LabelMeanings.h"

#include <windows.h>

#include <array>
#include <string_view>

namespace rt::win32 {

namespace {

// In the order of the report labels, as labelMeanings has them in English;
// the words of runtime/translations/coordboard_ru.ts, which the Qt build
// loads (the Wine tests hold the two together).
constexpr std::array<std::string_view, labelMeanings.size()> russianMeanings = {
    "твипов на пиксель устройства по горизонтали экрана",
    "твипов на пиксель устройства по вертикали экрана",
    "верх pic1 в клиентской области окна",
    "левый край pic1 в клиентской области окна",
    "верх pic2 в клиентской области pic1, своего контейнера",
    "левый край pic2 в клиентской области pic1, своего контейнера",
    "верх pic3 в клиентской области окна",
    "левый край pic3 в клиентской области окна",
    "верх pic4, лежащего поверх pic3, в клиентской области окна",
    "левый край pic4, лежащего поверх pic3, в клиентской области окна",
    "наименьшая внешняя высота, которую оставляет оконная система, с рамкой",
    "наименьшая внешняя ширина, которую оставляет оконная система, с рамкой",
    "высота и ширина измеренного монитора в пикселях устройства",
};

const ProgramWords englishWords{L"Copy report", L"Copy as Markdown", false};
const ProgramWords russianWords{L"Копировать отчёт", L"Копировать как Markdown", true};

} // namespace

const ProgramWords &ProgramWords::forUser()
{
    static const bool russianUser = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
    return russianUser ? russianWords : englishWords;
}

std::wstring ProgramWords::meaning(std::size_t reportIndex) const
{
    return widen(russian ? russianMeanings[reportIndex] : labelMeanings[reportIndex].meaning);
}

} // namespace rt::win32
