/*
 * Finds the machine's names and addresses through Qt, ethtool and the kernel's files, reads from
 * sockets without blocking and tunes the C library's heap. Hardware addresses are built in layers:
 * adapterNames picks the interfaces, adapterAddress asks the driver and then falls back to Qt, and
 * adapterAddresses collects what is found. The ARP lookup reads the table first and sends a
 * datagram only when the address is missing and on an attached subnet, then reads the table again.
 * Failures in these lookups come back as empty values. No state is kept between calls, apart from
 * the heap settings, which hold for the whole process.
 */
#include "platform/QVHost.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QThread>

#include <arpa/inet.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <malloc.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// True for an empty array too, so callers that turn "all zero" into an empty result need no
// separate test for empty.
bool allZero(const QByteArray& bytes) {
    for (char c : bytes)
        if (c != 0)
            return false;
    return true;
}

// Parses "aa:bb:cc:dd:ee:ff" into six bytes; empty when the text is no such address.
QByteArray parseHardwareAddress(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 6)
        return {};
    QByteArray bytes;
    for (const QString& p : parts) {
        bool ok = false;
        const uint v = p.toUInt(&ok, 16);
        // Exactly two characters keep the value within one byte: "0a" gives 10, while "a" or "100"
        // makes the whole text invalid.
        if (!ok || p.size() != 2)
            return {};
        bytes.append(char(v));
    }
    return bytes;
}

// The address burnt into the card, as the driver reports it through ethtool; empty when the
// driver has none (virtual devices) or refuses.
QByteArray permanentAddress(const QString& interfaceName) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    constexpr unsigned kRoom = 32;
    alignas(ethtool_perm_addr) unsigned char buffer[sizeof(ethtool_perm_addr) + kRoom] = {};
    auto* request = reinterpret_cast<ethtool_perm_addr*>(buffer);
    request->cmd = ETHTOOL_GPERMADDR;
    // Goes in as the room after the header and comes back as the length of the address, which is
    // why it is compared with 6 after the call.
    request->size = kRoom;
    ifreq ifr{};
    const QByteArray name = interfaceName.toLocal8Bit();
    // The structure starts zeroed and at most IFNAMSIZ - 1 bytes are copied, so the name stays
    // terminated even when it is cut.
    std::strncpy(ifr.ifr_name, name.constData(), IFNAMSIZ - 1);
    ifr.ifr_data = reinterpret_cast<char*>(buffer);
    QByteArray result;
    if (::ioctl(fd, SIOCETHTOOL, &ifr) == 0 && request->size == 6)
        result = QByteArray(reinterpret_cast<const char*>(request->data), 6);
    ::close(fd);
    return allZero(result) ? QByteArray() : result;
}

bool onAttachedSubnet(const QHostAddress& address) {
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if (nic.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : nic.addressEntries()) {
            // With a prefix length of 24, the first three bytes must agree. An entry equal to the
            // address is passed over, since the machine does not ask the network for itself.
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && e.ip() != address &&
                address.isInSubnet(e.ip(), e.prefixLength()))
                return true;
        }
    }
    return false;
}

// A datagram to the discard port makes the kernel resolve the neighbour's address.
void provokeArp(const QHostAddress& address) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    // toIPv4Address gives host byte order, the socket structure wants network order.
    to.sin_addr.s_addr = htonl(address.toIPv4Address());
    const char byte = 0;
    ::sendto(fd, &byte, 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ::close(fd);
}

QByteArray readArpTable() {
    QFile f(QStringLiteral("/proc/net/arp"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Takes numeric addresses only and resolves no names; an IPv6 address or a bad text gives a null
// address.
QHostAddress parseIPv4(const QString& text) {
    QHostAddress address;
    if (!address.setAddress(text.trimmed()) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return {};
    return address;
}

} // namespace

QString QVHost::hostName() {
    return QHostInfo::localHostName();
}

QString QVHost::firstIPv4(const QString& name) {
    if (name.isEmpty())
        return {};
    // Blocks the calling thread until the resolver answers or gives up.
    const QHostInfo info = QHostInfo::fromName(name);
    if (info.error() != QHostInfo::NoError)
        return {};
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    return {};
}

namespace {

bool isLoopBack(const QNetworkInterface& nic) {
    return nic.flags().testFlag(QNetworkInterface::IsLoopBack);
}

bool isCard(const QString& interfaceName) {
    return QFileInfo::exists(QStringLiteral("/sys/class/net/%1/device").arg(interfaceName));
}

} // namespace

QByteArray QVHost::adapterAddress(const QString& interfaceName) {
    if (interfaceName.isEmpty())
        return {};
    QByteArray address = isCard(interfaceName) ? permanentAddress(interfaceName) : QByteArray();
    if (address.isEmpty()) {
        const QNetworkInterface nic = QNetworkInterface::interfaceFromName(interfaceName);
        if (nic.isValid())
            address = parseHardwareAddress(nic.hardwareAddress());
    }
    return allZero(address) ? QByteArray() : address;
}

QStringList QVHost::adapterNames() {
    QStringList cards;
    QStringList others;
    bool cardWithAddress = false;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if (isLoopBack(nic))
            continue;
        if (isCard(nic.name())) {
            cards << nic.name();
            // Once one card has an address, the short circuit spares the remaining cards the
            // driver query.
            cardWithAddress = cardWithAddress || !adapterAddress(nic.name()).isEmpty();
        } else {
            others << nic.name();
        }
    }
    // Cards without an address stay in the list as long as one card has one; if none has, they are
    // all dropped for the other interfaces.
    return cardWithAddress ? cards : others;
}

QList<QByteArray> QVHost::adapterAddresses() {
    QList<QByteArray> addresses;
    for (const QString& name : adapterNames()) {
        const QByteArray address = adapterAddress(name);
        // Interfaces without an address are left out, so positions here need not match those in
        // adapterNames.
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses;
}

QByteArray QVHost::arpLookupIn(const QByteArray& table, const QString& ipv4) {
    const QHostAddress wanted = parseIPv4(ipv4);
    if (wanted.isNull())
        return {};
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line names the columns
        // Runs of blanks are collapsed first, so the columns fall at fixed places: 0 the IP
        // address, 2 the flags, 3 the hardware address.
        const QList<QByteArray> cols = lines[i].simplified().split(' ');
        if (cols.size() < 4 || QHostAddress(QString::fromLatin1(cols[0])) != wanted)
            continue;
        bool ok = false;
        const uint flags = cols[2].toUInt(&ok, 16);
        if (!ok || !(flags & 0x2)) // ATF_COM: the entry is resolved
            continue;
        const QByteArray mac = parseHardwareAddress(QString::fromLatin1(cols[3]));
        if (!mac.isEmpty() && !allZero(mac))
            return mac;
    }
    return {};
}

QByteArray QVHost::arpLookup(const QString& ipv4) {
    const QHostAddress address = parseIPv4(ipv4);
    if (address.isNull())
        return {};
    QByteArray mac = arpLookupIn(readArpTable(), ipv4);
    // An address beyond a router never gets an entry of its own, so waiting for one would be
    // useless.
    if (!mac.isEmpty() || !onAttachedSubnet(address))
        return mac;
    provokeArp(address);
    // Ten looks 100 ms apart, ending at the first hit; the calling thread sleeps meanwhile.
    for (int i = 0; i < 10 && mac.isEmpty(); ++i) {
        QThread::msleep(100);
        mac = arpLookupIn(readArpTable(), ipv4);
    }
    return mac;
}

ssize_t QVHost::receiveSoon(int fd, void* buffer, std::size_t size, std::chrono::microseconds moment) {
    const auto until = std::chrono::steady_clock::now() + moment;
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, size, MSG_DONTWAIT);
        const bool nothingYet = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        // Data, the end of the stream and real errors return at once, with errno as recv left it.
        if (!nothingYet)
            return n;
        // Tested after the read, so even a moment of zero looks once.
        if (std::chrono::steady_clock::now() >= until) {
            // The last look may have ended with EINTR; callers are to see only EAGAIN for a moment
            // that ran out.
            errno = EAGAIN;
            return -1;
        }
        ::sched_yield();
    }
}

void QVHost::keepLargeBlocksInHeap() {
    // Fixed values also end the C library's own sliding limit, which rises only after a mapped
    // block is freed, so each larger block that follows is still mapped afresh.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}
