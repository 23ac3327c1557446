#pragma once
// QM_TEST_MAIN(TestClass): the main() of every test program. It gives the
// program a fresh QUILLMARCH_HOME (and XDG folders) in a temporary folder,
// the offscreen platform unless another one is asked for, a QApplication, and
// a watch that reports where it hangs before CTest kills it.
#include "support/HangWatch.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QLocale>
#include <QTest>

#define QM_TEST_MAIN(TestObject)                                                  \
    int main(int argc, char** argv)                                               \
    {                                                                             \
        TestHome::prepareEnvironment();                                           \
        HangWatch::start();                                                       \
        QApplication app(argc, argv);                                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                  \
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));                 \
        TestObject tc;                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                \
        return QTest::qExec(&tc, argc, argv);                                     \
    }
