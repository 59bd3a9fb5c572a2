#include "reports/Form1.h"
#include "runtime/qt/QtApplication.h"

int main(int argc, char *argv[])
{
    return rt::start<Форма1>(argc, argv);
}
