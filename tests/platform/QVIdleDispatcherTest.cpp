// The idle pass: handlers in order after events, once per pass, never re-entered.
#include "platform/QVIdleDispatcher.h"

#include "tests/TestApplication.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <stdexcept>

TEST(QVIdleDispatcherTest, HandlersRunInOrderOncePerPassAndNotReentered) {
    QVIdleDispatcher& d = QVIdleDispatcher::instance();
    QStringList log;
    int second = 0;
    const int a = d.add([&] {
        log << QStringLiteral("a");
        d.runIdle(); // a handler that lets the idle pass in again (a dialog) starts no second pass
    });
    second = d.add([&] {
        log << QStringLiteral("b");
        d.remove(second); // a handler may take itself out during the pass
    });
    const int c = d.add([&] {
        log << QStringLiteral("c");
        throw std::runtime_error("fails");
    });
    QString error;
    d.onError = [&](const std::exception& e) { error = QString::fromUtf8(e.what()); };
    d.runIdle();
    d.runIdle();
    EXPECT_EQ(log, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"),
                                QStringLiteral("c")}));
    EXPECT_EQ(error, QStringLiteral("fails"));

    // An event arms the next pass, which the event loop runs.
    log.clear();
    QCoreApplication::processEvents();
    log.clear();
    EXPECT_FALSE(d.armed());
    QObject target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    d.remove(a);
    d.remove(c);
    d.onError = nullptr;
}
