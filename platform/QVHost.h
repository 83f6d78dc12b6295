#pragma once
// What the system asks of the machine's network side: its name, its address, the hardware
// addresses of its network cards and the kernel's ARP table; and how its programs have the C
// library keep their heap.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <cstddef>

class QVHost {
public:
    // The machine's host name, whole; empty when the system gives none.
    static QString hostName();
    // First IPv4 address that the name resolves to, in dotted form; empty on any failure.
    static QString firstIPv4(const QString& name);

    // Hardware addresses (six bytes each) of the machine's network cards, in interface order:
    // the permanent address where the driver reports one, else the current one. Cards are the
    // interfaces backed by a device; a machine without any (a container) lists every
    // non-loopback interface with an Ethernet address instead.
    static QList<QByteArray> adapterAddresses();
    // The interfaces that stand for those cards, in interface order: the ones backed by a
    // device, or, when none of them has an address, every other non-loopback interface.
    static QStringList adapterNames();
    // The hardware address (six bytes) of one interface: the permanent one where the driver
    // reports it, else the current one; empty when it has none.
    static QByteArray adapterAddress(const QString& interfaceName);

    // The hardware address (six bytes) the kernel has resolved for an IPv4 address; for an
    // address on an attached subnet that is not yet known, a datagram is sent to make the
    // kernel ask, waiting up to about a second. Empty when unknown or not a valid address.
    static QByteArray arpLookup(const QString& ipv4);
    // The same lookup in the text of an ARP table (the /proc/net/arp layout), no asking.
    static QByteArray arpLookupIn(const QByteArray& table, const QString& ipv4);

    // Looks for bytes on a connected socket for a moment without sleeping, giving way to any
    // thread ready to run on the same processor between looks (the peer may be waiting for it):
    // a peer close at hand answers a short exchange within the moment, and the wake-up a
    // blocking read costs is saved. Answers as recv does: the bytes read, 0 at the end of the
    // stream, or -1 with errno (EAGAIN when nothing came within the moment).
    static ssize_t receiveSoon(int fd, void* buffer, std::size_t size, std::chrono::microseconds moment);

    // Called once as a program starts: blocks up to 32 MB (a retrieval's columns and texts) are
    // carved from the heap instead of being mapped on their own, and up to 64 MB freed at the top
    // of a heap stay with the process. Otherwise every large block is fresh memory that the kernel
    // hands over a page at a time, at a page fault each, and gives back when it is freed; the next
    // retrieval pays for the same pages again.
    static void keepLargeBlocksInHeap();
};
