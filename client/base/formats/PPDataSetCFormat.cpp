#include "client/base/formats/PPDataSetCFormat.h"

PPDataSetCFormat::PPDataSetCFormat(PPDomainDataSetSvr* service) : service_(service) {}

PPDataSetCFormat::~PPDataSetCFormat() = default;

void PPDataSetCFormat::DataChange(PPDomainDataSetSvr*, QVField*) {}
void PPDataSetCFormat::DataContentChange() {}
void PPDataSetCFormat::updateCellColor(QVField*) {}
void PPDataSetCFormat::updateCellColorByRetrieve() {}
void PPDataSetCFormat::AcceptText() {}
void PPDataSetCFormat::FreshData(bool) {}
void PPDataSetCFormat::SetActiveColName(const QString&) {}
QString PPDataSetCFormat::GetActiveColName() {
    return QString();
}
QString PPDataSetCFormat::GetSelectedRecNo() {
    return QString();
}
bool PPDataSetCFormat::GetFocus() {
    return false;
}
void PPDataSetCFormat::SetFocus(bool) {}
void PPDataSetCFormat::DisableControls() {}
void PPDataSetCFormat::EnableControls() {}
