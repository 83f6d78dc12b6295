/*
 * Connects itself to one browse data set of the edit service and turns a double click there into a
 * menu command, provided the data set has index 0 and the service is not embedded.
 */
#include "client/edit/form/PPEditSvrBrowseDSEventListener.h"

#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSBrowse.h"

PPEditSvrBrowseDSEventListener::PPEditSvrBrowseDSEventListener(PPDomainEditSvr* editSvr, int index)
    : PPDataSetEventListener(nullptr, QString()), editSvr_(editSvr), index_(index) {
    editSvr->getDSBrowseByIndex(index)->AddListener(this);
}

void PPEditSvrBrowseDSEventListener::dblClickRecord(QVField*) {
    if (index_ != 0 || editSvr_->Embedded)
        return;
    if (PPDomainMenuAndToolBarSvr* menus = PPDomainMenuAndToolBarSvr::current())
        menus->ExecuteCommand(QStringLiteral("EdtOpenHis"));
}
