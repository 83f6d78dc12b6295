#pragma once
// Reader of the machine's network-card addresses, as the login sends them to the server.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class TPCHostInfo : public QObject {
    Q_OBJECT
public:
    // The cards, in order, by the name of the device behind each.
    using CardList = std::function<QStringList()>;
    // The address burnt into the card of that name; empty when it cannot be read.
    using AddressSource = std::function<QByteArray(const QString& name)>;

    // Reads the machine's own cards (the interfaces backed by a device) and the addresses their
    // drivers report.
    explicit TPCHostInfo(QObject* owner = nullptr);
    // Reads the given cards and addresses instead.
    TPCHostInfo(CardList cards, AddressSource addresses, QObject* owner = nullptr);
    ~TPCHostInfo() override;

    // Hardware addresses of the network cards, each as six upper-case hexadecimal pairs
    // joined by "-" ("02-FC-00-00-00-01"), the cards joined by "~" in the order of the card
    // list; a card whose address cannot be read is left out; empty without cards.
    QString getAdapters();

private:
    // The cards' names joined by "~".
    QString getNetCardServices();
    // The card's address as upper-case hexadecimal digits; empty when it cannot be read.
    QString getPermanentAddress(const QString& serviceName);
    // The first six pairs of the digits joined by "-".
    static QString formatMac(QString hex);

    CardList cards_;
    AddressSource addresses_;
};
