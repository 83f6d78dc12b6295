// The query-condition dialog of a data-set service.
#include "client/base/dataset/PPDomainDataSetSvr.h"

#include "client/base/dataset/PPDataSetPromptLink.h"
#include "platform/QVText.h"

QString PPDomainDataSetSvr::PromptForConditions(bool allParams) {
    return qv::trimStr(PPDataSetPromptLink::conditions(this, allParams));
}
