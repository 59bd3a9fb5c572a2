#include "Translation.h"

#include "runtime/Words.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace rt::qt {

namespace {

// Lives to the end of the program: words are asked for until its last line.
QTranslator &translator()
{
    static QTranslator *words = new QTranslator;
    return *words;
}

bool &loaded()
{
    static bool done = false;
    return done;
}

} // namespace

void Translation::load()
{
    // QLocale reads LC_ALL, LC_MESSAGES and LANG, also before the
    // application exists.
    if (!translator().load(QLocale::system(), QStringLiteral("coordboard"), QStringLiteral("_"),
                           QStringLiteral(":/i18n")))
        return;
    loaded() = true;
    setTranslator([](const char *context, const char *english) {
        return translator().translate(context, english).toStdString();
    });
}

void Translation::install()
{
    if (loaded())
        QCoreApplication::installTranslator(&translator());
}

} // namespace rt::qt
