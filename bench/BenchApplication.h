#pragma once
// The script engine needs an application object; a benchmark program has none of its own.
#include <QCoreApplication>

// Makes the program's application object on the first call.
inline QCoreApplication* benchApplication() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return a;
}
