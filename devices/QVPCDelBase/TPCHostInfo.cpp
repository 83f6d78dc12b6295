/*
 * Builds one text of network-card addresses from two supplied functions, one listing card names
 * and one returning an address as raw bytes. getAdapters joins the names with "~", takes them
 * apart again, and formats each address it can read. Names must therefore not contain "~".
 */
#include "devices/QVPCDelBase/TPCHostInfo.h"

#include "platform/QVHost.h"

TPCHostInfo::TPCHostInfo(QObject* owner) : TPCHostInfo(&QVHost::adapterNames, &QVHost::adapterAddress, owner) {}

TPCHostInfo::TPCHostInfo(CardList cards, AddressSource addresses, QObject* owner)
    : QObject(owner), cards_(std::move(cards)), addresses_(std::move(addresses)) {}

TPCHostInfo::~TPCHostInfo() = default;

QString TPCHostInfo::getNetCardServices() {
    QString result;
    for (const QString& name : cards_()) {
        if (result.isEmpty())
            result = name;
        else
            result += QLatin1Char('~') + name;
    }
    return result;
}

QString TPCHostInfo::getPermanentAddress(const QString& serviceName) {
    if (serviceName.isEmpty())
        return QString();
    return QString::fromLatin1(addresses_(serviceName).toHex().toUpper());
}

// Six rounds run whatever the length: "02FC00000001" gives "02-FC-00-00-00-01", digits past the
// twelfth are dropped, and a short "02FC" gives "02-FC----".
QString TPCHostInfo::formatMac(QString hex) {
    QString result;
    for (int round = 0; round < 6; ++round) {
        const QString pair = hex.left(2);
        hex.remove(0, 2);
        if (round > 0)
            result += QLatin1Char('-');
        result += pair;
    }
    return result;
}

QString TPCHostInfo::getAdapters() {
    QString services = getNetCardServices().trimmed();
    QString result;
    while (!services.isEmpty()) {
        const qsizetype tilde = services.indexOf(QLatin1Char('~'));
        const QString name = tilde < 0 ? services : services.left(tilde);
        // Each round cuts off the name just taken; after the last one the text is empty and the
        // loop ends.
        services = tilde < 0 ? QString() : services.mid(tilde + 1);
        // A card whose address cannot be read is left out rather than listed as "-----": the
        // server compares the stored host texts, which never held such an entry.
        const QString hex = getPermanentAddress(name);
        if (hex.isEmpty())
            continue;
        if (!result.isEmpty())
            result += QLatin1Char('~');
        result += formatMac(hex);
    }
    return result;
}
