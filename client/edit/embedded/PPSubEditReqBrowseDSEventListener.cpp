/*
 * Hands a double click to the requirement together with the list it came from, so that one handler
 * there can serve several lists.
 */
#include "client/edit/embedded/PPSubEditReqBrowseDSEventListener.h"

#include "client/edit/embedded/PPDomainSubEntityIReq.h"

PPSubEditReqBrowseDSEventListener::PPSubEditReqBrowseDSEventListener(PPDomainSubEntityIReq* requirement,
                                                                     PPDomainDataSetSvr* list)
    : PPDataSetEventListener(list, QString()), requirement_(requirement), list_(list) {}

void PPSubEditReqBrowseDSEventListener::dblClickRecord(QVField*) {
    requirement_->ListDoubleClicked(list_);
}
