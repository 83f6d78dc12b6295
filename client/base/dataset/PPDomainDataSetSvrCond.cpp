// The query-condition dialog of a data-set service.
#include "client/base/dataset/PPDomainDataSetSvr.h"

#include "client/base/dataset/TPPDataSetCond.h"
#include "platform/QVText.h"

QString PPDomainDataSetSvr::PromptForConditions(bool allParams) {
    QString result;
    TPPDataSetCond dialog(this, allParams, result, this);
    dialog.exec();
    return qv::trimStr(result);
}
