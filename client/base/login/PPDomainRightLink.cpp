// The login folder's side of the frame verbs LOGIN and LOGOFF: the rights service of the client's
// own metadata manager does the work.
#include "client/base/kernel/PPLoginLink.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/login/PPDomainRightSvr.h"

namespace {

class PPDomainRightLink final : public PPLoginLink {
public:
    PPDomainRightLink() { install(this); }

    int Login() override {
        PPDomainRightSvr* svr = rights();
        return svr ? svr->Login() : -1;
    }
    void LogOff(PPMetaDataMngrCOMP* manager) override {
        if (PPDomainRightSvr* svr = rights())
            svr->LogOff(manager);
    }

private:
    static PPDomainRightSvr* rights() {
        PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
        return pp ? qobject_cast<PPDomainRightSvr*>(pp->RightSvr) : nullptr;
    }
};

PPDomainRightLink link;

} // namespace
