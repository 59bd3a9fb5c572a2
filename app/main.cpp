#include "reports/Form1.h"
#include "runtime/Startup.h"
#include "runtime/qt/QtBackend.h"

int main(int argc, char *argv[])
{
    rt::qt::QtBackend backend(argc, argv);
    return rt::startProgram<Форма1>(backend);
}
