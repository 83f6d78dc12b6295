/*
 * Looks up the target data set when the shortcut is built, so a wrong definition fails then and
 * not at the key; on release it hands the target to the edit service as pending focus, or does
 * nothing without a service.
 */
#include "client/edit/form/PPEditSvrEditDSEventKeyOpNavi.h"

#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDS.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCException.h"
#include "platform/QVText.h"

PPEditSvrEditDSEventKeyOpNavi::PPEditSvrEditDSEventKeyOpNavi(PPEditDS* dataSet, const XMLNode& node)
    : PPEditSvrEditDSEventKeyOp(dataSet, node),
      target_(DataSetOfCode(dataSet->GetManager(), node.Attributes(QStringLiteral("DSCODE")))),
      column_(node.Attributes(QStringLiteral("DSCOL"))) {
    if (!target_ || qv::trimStr(column_).isEmpty())
        throw Exception(dataSet->GetManager()->Translate(QStringLiteral("按键导航定义错误")) + node.XML());
}

void PPEditSvrEditDSEventKeyOpNavi::ExeKeyOp() {
    if (PPDomainEditSvr* svr = EditSvrOf(GetEditDS()->GetManager()))
        svr->SetPendingFocus(target_->GetDataSetSvr(), column_);
}
