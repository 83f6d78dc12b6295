#pragma once
// A zip package in memory, read and written through libzip. A package from outside is untrusted:
// before an entry is inflated its declared size, the sum of the sizes and its ratio of inflated to
// packed bytes are held against the limits, and an entry that inflates to more than it declared
// is refused.
#include <QByteArray>
#include <QList>
#include <QString>

#include <map>

struct QVZipLimits {
    qint64 maxEntrySize = 64ll << 20;  // bytes of one inflated entry
    qint64 maxTotalSize = 256ll << 20; // bytes of all inflated entries together
    qint64 maxRatio = 200;             // inflated bytes per packed byte, for entries above 64 KiB
    int maxEntries = 10000;
};

class QVZipPackage {
public:
    QVZipPackage() = delete;

    // The entries by name. "文件格式错误" for bytes that are no zip package; "文件超出允许的大小"
    // for an entry beyond the limits.
    static std::map<QString, QByteArray> read(const QByteArray& package, const QVZipLimits& limits = QVZipLimits());
    // Whether the bytes begin as a zip package does.
    static bool isPackage(const QByteArray& bytes);

    struct Entry {
        QString name;
        QByteArray data;
    };
    // A package of the entries in their order, deflated.
    static QByteArray write(const QList<Entry>& entries);
};
