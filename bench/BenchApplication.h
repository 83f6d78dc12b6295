#pragma once
// The script engine needs an application object; a benchmark program has none of its own.
#include "platform/QVHost.h"

#include <QCoreApplication>

// Makes the program's application object on the first call, with the heap set up as the
// system's programs set theirs up at start.
inline QCoreApplication* benchApplication() {
    static const bool heapKept = (QVHost::keepLargeBlocksInHeap(), true);
    (void)heapKept;
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return a;
}
