#pragma once
// What the kernel knows of a data-set service (packets update its rows, an entity remembers its
// current one): the data set, its read-only state and a fresh retrieval. The data-set folder's
// service implements it.
#include "client/base/kernel/PPService.h"

class PCDataSet;

class PPDataSetService : public PPService {
    Q_OBJECT

public:
    PPDataSetService(PPEntity* entity, const QString& code);

    virtual PCDataSet* GetDataSet() const = 0;
    virtual bool GetReadOnly() const = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    // The data set is open and holds rows.
    virtual bool GetHasData() const = 0;
    // Runs the retrieval again.
    virtual void Retrieve() = 0;
    // Replaces the data with exactly the records of the IDs ("~"-joined) as the server gives them.
    virtual void RetrieveByIDs(const QString& ids) = 0;
};
