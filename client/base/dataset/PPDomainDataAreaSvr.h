#pragma once
// The data-area service "_PP.DAT.SVRAREA"; one shared instance. It adds the read restriction of
// the login's data area to every retrieval and answers whether records lie inside the write
// restriction. The server applies the same data area on its own; this is the client's view of it.
#include "client/base/kernel/PPService.h"

class PCDataSetParams;
class PPDomainDataSetSvr;

class PPDomainDataAreaSvr : public PPService {
    Q_OBJECT

public:
    PPDomainDataAreaSvr(PPEntity* entity, const QString& code, void* param);

    // The read restriction of the parameters' data-set entity (none for "EDIT" data sets).
    void PrepareReadParams(PPDomainDataSetSvr* service, PCDataSetParams* params);
    // The write restriction of the parameters' data-set entity.
    void PrepareWriteParams(PPDomainDataSetSvr* service, PCDataSetParams* params);
    // True when every record of the IDs ("~"-joined, no repetitions) may be changed or deleted.
    bool CanChangeRec(const QString& eri, const QString& ids);
};
