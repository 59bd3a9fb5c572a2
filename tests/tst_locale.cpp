// The number notation under a locale that writes a decimal comma. A test of
// its own: when the locale is not installed it is reported as skipped.

#include "runtime/Arithmetic.h"

#include <QTest>

#include <charconv>
#include <clocale>
#include <string>

class LocaleTest : public QObject {
    Q_OBJECT

private slots:
    void textIgnoresTheLocale();
};

// Every fractional value must read back as the same float, with a point even
// where the locale writes a comma.
void LocaleTest::textIgnoresTheLocale()
{
    const char *previous = std::setlocale(LC_ALL, nullptr);
    // Put back whatever happens below, a failed check included.
    struct Restore {
        std::string saved;
        ~Restore() { std::setlocale(LC_ALL, saved.c_str()); }
    } restore{previous ? previous : "C"};
    // Without a locale that writes a comma this would test nothing.
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8"))
        QSKIP("the ru_RU.UTF-8 locale is not installed (scripts/install-deps test generates it)");
    QCOMPARE(std::string(std::localeconv()->decimal_point), std::string(","));
    for (const float value : {13.333333f, 0.1f, 7.5f, 1.0f / 3.0f, 123456.7f}) {
        const std::string text = rt::numberText(value);
        QVERIFY2(text.find(',') == std::string::npos, text.c_str());
        float readBack = 0;
        std::from_chars(text.data(), text.data() + text.size(), readBack);
        QCOMPARE(readBack, value);
    }
}

QTEST_APPLESS_MAIN(LocaleTest)
#include "tst_locale.moc"
