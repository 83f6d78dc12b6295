#include "platform/QVHost.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace {

const QByteArray kTable = "IP address       HW type     Flags       HW address            Mask     Device\n"
                          "10.0.0.1         0x1         0x2         02:fc:00:00:00:05     *        eth0\n"
                          "10.0.0.2         0x1         0x0         00:00:00:00:00:00     *        eth0\n"
                          "10.0.0.3         0x1         0x6         aa:bb:cc:dd:ee:0f     *        eth0\n";

TEST(QVHostTest, ArpTableLookup) {
    struct Case {
        const char* ip;
        QByteArray mac;
    } cases[] = {
        {"10.0.0.1", QByteArray::fromHex("02fc00000005")},
        {" 10.0.0.3 ", QByteArray::fromHex("aabbccddee0f")},
        {"10.0.0.2", {}}, // incomplete entry: the neighbour never answered
        {"10.0.0.9", {}},
        {"10.0.0", {}},
        {"not an address", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVHost::arpLookupIn(kTable, c.ip), c.mac) << c.ip;
}

TEST(QVHostTest, UnknownAddressOffTheSubnetAnswersAtOnce) {
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(QVHost::arpLookup("198.51.100.77").isEmpty());
    EXPECT_TRUE(QVHost::arpLookup("x.y").isEmpty());
    EXPECT_LT(t.elapsed(), 900);
}

TEST(QVHostTest, HostNameIsWholeAndResolves) {
    const QString name = QVHost::hostName();
    ASSERT_FALSE(name.isEmpty());
    QFile kernel("/proc/sys/kernel/hostname");
    ASSERT_TRUE(kernel.open(QIODevice::ReadOnly));
    EXPECT_EQ(name, QString::fromLocal8Bit(kernel.readAll().trimmed())); // not cut to a short buffer
    EXPECT_EQ(QVHost::firstIPv4("localhost"), "127.0.0.1");
    EXPECT_TRUE(QVHost::firstIPv4("no-such-host.invalid").isEmpty());
    EXPECT_TRUE(QVHost::firstIPv4("").isEmpty());
}

TEST(QVHostTest, AdapterAddressesAreSixNonZeroBytes) {
    for (const QByteArray& a : QVHost::adapterAddresses()) {
        EXPECT_EQ(a.size(), 6);
        EXPECT_NE(a, QByteArray(6, '\0'));
    }
}

} // namespace

// A retrieval's large blocks come from the heap and their memory stays with the process after
// they are freed, so the next retrieval does not fault the same pages in again.
TEST(QVHostTest, LargeBlocksComeFromTheHeapAndStayAfterFree) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers bring allocators of their own, which the C library's settings do not reach.
    GTEST_SKIP() << "the C library's allocator is replaced by the sanitizer's";
#endif
    QVHost::keepLargeBlocksInHeap();
    constexpr std::size_t kBlock = 16 * 1024 * 1024;
    const struct mallinfo2 before = mallinfo2();
    void* block = std::malloc(kBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kBlock);
    const struct mallinfo2 held = mallinfo2();
    std::free(block);
    const struct mallinfo2 after = mallinfo2();
    // Not a mapping of its own...
    EXPECT_LT(held.hblkhd, before.hblkhd + kBlock);
    // ...and its memory is not given back when it is freed.
    EXPECT_GE(after.arena, held.arena);
    EXPECT_GE(after.arena, kBlock);
}
