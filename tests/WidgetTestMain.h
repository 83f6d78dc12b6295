#pragma once
// The main of a test program whose tests make widgets: they need a QApplication before the first
// test runs, offscreen unless the environment names a platform (CTest sets offscreen; listing the
// tests at build time runs the program without the test environment).
#include <QApplication>

#include <gtest/gtest.h>

inline int runWidgetTests(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
