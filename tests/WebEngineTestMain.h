#pragma once
// The main of a test program whose tests show the browser engine: they run under Xvfb (xvfb-run)
// with software rendering, and the engine's sandbox is turned off only when the tests run as
// root, where it cannot start.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

inline int runWebEngineTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time needs no window system.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return RUN_ALL_TESTS();
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
