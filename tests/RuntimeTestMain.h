#pragma once

// The main() of a test of the Qt runtime: the application is set up as the
// program sets up its own (the environment Qt reads at start-up first), so
// that what a test measures is what the program would show.

#include "runtime/qt/QtApplication.h"

#include <QApplication>
#include <QTest>

template <class Test> int runRuntimeTest(int argc, char *argv[])
{
    rt::qt::QtApplication::configureEnvironment();
    QApplication application(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
