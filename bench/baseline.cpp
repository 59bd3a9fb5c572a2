// The floor the board is measured against: an empty Qt Widgets window of the
// board's client size at 96 dpi, under the same Qt settings and nothing else.
// With --text it also shows one line of text, which is what loading fonts and
// shaping costs any window that has words on it.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char *argv[])
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1026, 669);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        (new QLabel(QStringLiteral("twipsperpixelx= 15"), &window))->setGeometry(8, 8, 200, 25);
    window.show();
    return QApplication::exec();
}
