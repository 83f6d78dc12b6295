#pragma once
// The script engine needs an application object; a test program may have none of its own.
// Including this header makes one before the first test runs (once per program).
#include <QCoreApplication>
#include <gtest/gtest.h>

struct TestApplicationEnvironment : ::testing::Environment {
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};

inline const auto* const testApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new TestApplicationEnvironment);
