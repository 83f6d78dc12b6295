#pragma once
// The record-operation service "_PP.DAT.SVRDAT"; one shared instance.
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

private:
    std::unique_ptr<PPExpTkParserDataSvr> tkParser_;
};
