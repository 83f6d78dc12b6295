#pragma once
// The data-set service ("DATASET"): a data set of an attribute definition whose rows a client
// reads and writes back. For now it holds what the connection's write-back reads: the data set,
// its client data set and its update table.
#include "appserver/base/ASService.h"

#include <QString>

#include <memory>

class PCDataSet;
class QVTable;

class ASDataSetSvr : public ASService {
    Q_OBJECT

public:
    // Builds the data set of the ERI's definition (errors of the definition pass on).
    ASDataSetSvr(ASDBConnection* connection, const QString& eri);
    ~ASDataSetSvr() override;

    PCDataSet* getDataSet() const { return dataSet_.get(); }
    // The rows the client edits: the data set's table.
    QVTable* getClientDS() const;
    // REALTABLE of RETRIEVE.UPDATE, else its TABLE; empty when the definition names none.
    QString getRealUpdateTable() const;

private:
    std::unique_ptr<PCDataSet> dataSet_;
};
