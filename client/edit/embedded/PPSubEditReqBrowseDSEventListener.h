#pragma once
// A double click in one of the sub-entity panel's two lists opens the opinion clicked: in the
// opinions of the document directly, in the free query after opening its document.
#include "client/base/dataset/PPDataSetEventListener.h"

class PPDomainSubEntityIReq;

class PPSubEditReqBrowseDSEventListener : public PPDataSetEventListener {
    Q_OBJECT

public:
    PPSubEditReqBrowseDSEventListener(PPDomainSubEntityIReq* requirement, PPDomainDataSetSvr* list);

    void dblClickRecord(QVField* field) override;

private:
    PPDomainSubEntityIReq* requirement_; // the owner
    PPDomainDataSetSvr* list_;           // not owned
};
