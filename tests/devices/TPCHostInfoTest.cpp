#include "devices/QVPCDelBase/TPCHostInfo.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdio>

TEST(TPCHostInfoTest, AdaptersAreUpperCaseHexPairsJoinedByTilde) {
    TPCHostInfo info;
    const QString adapters = info.getAdapters();
    // Every machine that runs the tests has at least one network card or interface.
    ASSERT_FALSE(adapters.isEmpty());
    static const QRegularExpression form("^[0-9A-F]{2}(-[0-9A-F]{2}){5}(~[0-9A-F]{2}(-[0-9A-F]{2}){5})*$");
    EXPECT_TRUE(form.match(adapters).hasMatch()) << adapters.toStdString();
    EXPECT_EQ(info.getAdapters(), adapters); // no state between calls
    std::printf("adapters: %s\n", qPrintable(adapters));
}
