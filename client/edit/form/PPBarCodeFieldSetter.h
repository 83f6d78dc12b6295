#pragma once
// A barcode setter of an editable data set (ATTENDEES/BARCODE): a scanned code split at SEPARATOR into the columns of
// VALUES. Until it is built it does nothing.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

class PPDomainDataSetSvr;

class PPBarCodeFieldSetter : public PCObject {
public:
    PPBarCodeFieldSetter(PPDomainDataSetSvr* service, const QString& column, const QString& values,
                         const QString& separator)
        : service_(service), column_(column), values_(values), separator_(separator) {}

private:
    PPDomainDataSetSvr* service_; // not owned
    QString column_;
    QString values_;
    QString separator_;
};
