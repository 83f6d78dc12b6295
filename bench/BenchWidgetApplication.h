#pragma once
// The widget benchmarks need a widget application; a benchmark program has none of its own. It
// runs offscreen unless a platform is chosen.
#include <QApplication>

// Makes the program's widget application on the first call.
inline void benchWidgetApplication() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    Q_UNUSED(app);
}
