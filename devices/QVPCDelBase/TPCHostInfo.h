#pragma once
// Reader of the machine's network-card addresses, as the login sends them to the server.
#include <QObject>
#include <QString>

class TPCHostInfo : public QObject {
    Q_OBJECT
public:
    explicit TPCHostInfo(QObject* owner = nullptr);
    ~TPCHostInfo() override;

    // Hardware addresses of the network cards, each as six upper-case hexadecimal pairs
    // joined by "-" ("02-FC-00-00-00-01"), the cards joined by "~"; empty without cards.
    QString getAdapters();
};
