#pragma once
// The blob columns of one data-set service's rows, filled after each full retrieval from files of
// a cache folder below the enterprise's local folder, and the field files of edit forms. The
// service owns it and answers its published blob members through it.
#include <QString>

class PPDomainDataSetSvr;

class PPDataSetBlobs {
public:
    explicit PPDataSetBlobs(PPDomainDataSetSvr* service);

    // As the service's members of the same names.
    void retrieveBlobs();
    void retrieveBlobByDS(const QString& eri, const QString& alias, const QString& paramID, const QString& paramValue,
                          const QString& blobField, const QString& dir, const QString& file, const QString& code);
    void retrieveURLField(const QString& dir, const QString& file, const QString& code, const QString& url);
    QString loadFieldFile(const QString& fieldPath);

private:
    // The cache folder of a DIR below the enterprise's local folder, made when missing; the
    // folder error for one that leaves it or cannot be made.
    QString blobCacheFolder(const QString& dir, const QString& code);

    PPDomainDataSetSvr* service_; // the owner
};
