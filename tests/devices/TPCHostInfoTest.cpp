/*
 * Checks the text getAdapters builds from network card addresses: six upper-case hex pairs joined
 * by "-", with "~" between cards. One test takes the machine's own cards and compares the result
 * with PCTools::GetLocalMac. The other hands TPCHostInfo two functions, one listing card names and
 * one answering a card's bytes, so that odd cards need no hardware.
 */
#include "devices/QVPCDelBase/TPCHostInfo.h"

#include "core/tools/PCTools.h"

#include <QHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdio>

TEST(TPCHostInfoTest, AdaptersAreUpperCaseHexPairsJoinedByTilde) {
    TPCHostInfo info;
    const QString adapters = info.getAdapters();
    // Every machine that runs the tests has at least one network card or interface.
    ASSERT_FALSE(adapters.isEmpty());
    // One pair plus five more fixes an address at six bytes. Because "~" may only stand before a
    // further address, a leading, trailing or doubled tilde fails the match.
    static const QRegularExpression form("^[0-9A-F]{2}(-[0-9A-F]{2}){5}(~[0-9A-F]{2}(-[0-9A-F]{2}){5})*$");
    EXPECT_TRUE(form.match(adapters).hasMatch()) << adapters.toStdString();
    EXPECT_EQ(info.getAdapters(), adapters); // no state between calls
    // The login's host text is the same list.
    EXPECT_EQ(PCTools::GetLocalMac(), adapters);
    std::printf("adapters: %s\n", qPrintable(adapters));
}

TEST(TPCHostInfoTest, AdaptersOfGivenCards) {
    // "long" answers eight bytes, of which the first six are expected; "mute" answers none and
    // must vanish together with its separator.
    const QHash<QString, QByteArray> drivers{
        {"eth0", QByteArray::fromHex("00E04C123456")},
        {"eth1", QByteArray::fromHex("0A0B0C0D0E0F")},
        {"long", QByteArray::fromHex("0011223344556677")},
        {"mute", QByteArray()},
    };
    const struct {
        QStringList cards;
        QString expected;
    } cases[] = {
        {{}, ""},
        {{"eth0"}, "00-E0-4C-12-34-56"},
        {{"long"}, "00-11-22-33-44-55"},
        {{"eth0", "eth1"}, "00-E0-4C-12-34-56~0A-0B-0C-0D-0E-0F"},
        {{"eth0", "mute", "eth1"}, "00-E0-4C-12-34-56~0A-0B-0C-0D-0E-0F"},
        {{"eth0", "", "eth1"}, "00-E0-4C-12-34-56~0A-0B-0C-0D-0E-0F"},
        {{"eth0", "mute"}, "00-E0-4C-12-34-56"},
        {{"eth0", ""}, "00-E0-4C-12-34-56"},
        {{"mute"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cards.join(',').toStdString());
        QStringList asked;
        TPCHostInfo info([&] { return c.cards; },
                         [&](const QString& name) {
                             asked << name;
                             return drivers.value(name);
                         });
        EXPECT_EQ(info.getAdapters(), c.expected);
        EXPECT_FALSE(asked.contains("")); // a card without a name is never asked
    }
}
