#pragma once
// The record-operation service "_PP.DAT.SVRDAT"; one shared instance. Before it changes or
// deletes records it asks the login's data area on the client, so a refused record never reaches
// the server; the server checks the data area again on its own.
#include "client/base/kernel/PPService.h"
#include "core/base/PCExpTkParser.h"

#include <memory>

class PPExpTkParserDataSvr;

class PPDomainDataSvr : public PPService {
    Q_OBJECT

public:
    PPDomainDataSvr(PPEntity* entity, const QString& code);
    ~PPDomainDataSvr() override;

    // Resolves no name: an unassigned value, the handled flag as it was.
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled);
    // The service's own token resolver, made on first use.
    PPExpTkParserDataSvr* GetTkParser();

    // True when every record of the IDs ("~"-joined) of the ERI's entity may be changed: first the
    // write restriction of the login's data area (the data-area service), then the server's
    // record-status check of the entity's data ERI.
    bool CanChangeRec(const QString& eri, const QString& ids);
    // Deletes the records of the IDs (repetitions dropped) of the ERI's entity with the action and
    // tells the open sheets; "记录不允许删除" when the data area refuses them.
    void DeleteRecByIDs(const QString& eri, const QString& action, const QString& ids);

protected:
    // The server's record-status check and deletion of the data ERI's records.
    virtual bool ServerCanChangeRec(const QString& dataERI, const QString& ids);
    virtual void ServerDeleteRec(const QString& dataERI, const QString& action, const QString& ids);

private:
    std::unique_ptr<PPExpTkParserDataSvr> tkParser_;
};
