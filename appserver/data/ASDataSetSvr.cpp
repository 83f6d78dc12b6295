#include "appserver/data/ASDataSetSvr.h"

#include "core/data/PCDataSet.h"

ASDataSetSvr::ASDataSetSvr(ASDBConnection* connection, const QString& eri)
    : ASService(connection, eri), dataSet_(std::make_unique<PCDataSet>(GetAttributeDef())) {}

ASDataSetSvr::~ASDataSetSvr() = default;

QVTable* ASDataSetSvr::getClientDS() const {
    return dataSet_->GetDS();
}

QString ASDataSetSvr::getRealUpdateTable() const {
    return dataSet_->GetRealUpdateTable();
}
