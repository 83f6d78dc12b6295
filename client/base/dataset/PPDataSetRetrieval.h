#pragma once
// Retrieving the rows of one data-set service from the application server under its prepared
// conditions, by IDs, grouped and ordered into another table, and a sub data set's rows. The
// server's answers come through the service's own (overridable) members. The service owns it and
// answers its published retrieval members through it.
#include <QString>

class PCDataSet;
class PPDomainDataSetSvr;
class QVTable;

class PPDataSetRetrieval {
public:
    explicit PPDataSetRetrieval(PPDomainDataSetSvr* service);

    // As the service's members of the same names.
    void Retrieve();
    void Retrieve(const QString& aliasText);
    void RetrieveByIDs(const QString& ids);
    void distRetrieve(PCDataSet* dataSet, const QString& groupBy, const QString& orderBy, QVTable* destination);
    void retrieveSubDSdist(PCDataSet* subDataSet, QVTable* destination);
    void clearRecords();

private:
    PPDomainDataSetSvr* service_; // the owner
};
