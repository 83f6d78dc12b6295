#include "client/base/formats/PPDataSetCFormat.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "core/base/PCStringList.h"

PPDataSetCFormat::PPDataSetCFormat(PPDomainDataSetSvr* service)
    : service_(service), columnList_(std::make_unique<PCStringList>()) {
    if (service_)
        service_->RegisterFormat(this);
}

PPDataSetCFormat::~PPDataSetCFormat() {
    if (service_)
        service_->UnRegisterFormat(this);
}

void PPDataSetCFormat::DataChange(PPDataSetService*, QVField*) {}
void PPDataSetCFormat::DataContentChange() {}
void PPDataSetCFormat::updateCellColor(QVField*) {}
void PPDataSetCFormat::updateCellColorByRetrieve() {}
void PPDataSetCFormat::AcceptText() {}
void PPDataSetCFormat::FreshData(bool) {}
void PPDataSetCFormat::SetActiveColName(const QString&) {}
QString PPDataSetCFormat::GetActiveColName() {
    return QString();
}
bool PPDataSetCFormat::GetFocus() {
    return false;
}
void PPDataSetCFormat::SetFocus(bool) {}
void PPDataSetCFormat::DisableControls() {}
void PPDataSetCFormat::EnableControls() {}
QString PPDataSetCFormat::GetSelectedIDs() {
    return QString();
}
QString PPDataSetCFormat::GetSelectedValues(const QString&) {
    return QString();
}
QString PPDataSetCFormat::GetSelectedRecNo() {
    return QString();
}
void PPDataSetCFormat::SetSelectedRecNo(const QString&) {}
