#pragma once
// A packet of records exchanged between client services: per entity the record IDs and, per
// record, named properties (the RECS document), with its kind, its source and optionally a data
// set holding the records and a free text.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class PCXML;
class PPDataSetService;
class PPService;

// 0 records changed, 1 record status changed, 2 records deleted, 3 records added, 4 command
// selection, 5 environment changed, 6 records to be re-read, 7 workflow process message.
enum PPDataPackType : quint8 {
    dptChanged = 0,
    dptStatus = 1,
    dptDeleted = 2,
    dptAdded = 3,
    dptCommand = 4,
    dptEnvironment = 5,
    dptReread = 6,
    dptProcess = 7
};

class PPDataPack : public PCObject {
    Q_OBJECT

public:
    explicit PPDataPack(PPDataPackType type);
    ~PPDataPack() override;

    // Empties RECS; the kind, the texts and the pointers stay.
    void Clear();
    // The element of the ERI's entity (its first two parts, upper case), appended when missing.
    XMLNode GetERINode(const QString& eri);
    QString GetIDsOfERI(const QString& eri);
    void SetIDsOfERI(const QString& eri, const QString& ids);
    void SetSource(PPService* service, const QString& eri, const QString& action);
    QString GetPropOfID(const QString& eri, const QString& id, const QString& name);
    void SetPropOfID(const QString& eri, const QString& id, const QString& name, const QString& value);
    // The same property of every ID of the list, as SetPropOfID for each in turn, in one walk of
    // the entity's records: thousands of IDs cost no more than one look per ID.
    void SetPropOfIDs(const QString& eri, const QStringList& ids, const QString& name, const QString& value);
    int GetCount() const;
    // Name of the entity element at the index (from 0); empty at or beyond the count.
    QString GetERIByIndex(int index) const;
    // Brings the data set of the service up to date with the packet, by its kind; the number of
    // records copied, changed or deleted. The service's read-only flag is as before afterwards.
    int UpdateDS(PPDataSetService* service, bool addMissing);

    std::unique_ptr<PCXML> Doc;
    const PPDataPackType Type;
    QString SourceERI;
    QString SourceAction;
    QString Content;
    PPDataSetService* DataSetSvr = nullptr; // not owned
    PPService* SourceService = nullptr;     // not owned
};
