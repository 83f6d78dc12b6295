#include "devices/QVPCDelBase/TPCHostInfo.h"

#include "platform/QVHost.h"

#include <QStringList>

TPCHostInfo::TPCHostInfo(QObject* owner) : QObject(owner) {}

TPCHostInfo::~TPCHostInfo() = default;

QString TPCHostInfo::getAdapters() {
    QStringList cards;
    for (const QByteArray& address : QVHost::adapterAddresses())
        cards << QString::fromLatin1(address.left(6).toHex('-').toUpper());
    return cards.join(QLatin1Char('~'));
}
