#include "client/base/login/PPDomainRightSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/QVECLogging.h"
#include "client/base/login/TPPLogin.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/session/PCLoginSession.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

PPDomainRightSvr::PPDomainRightSvr(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}

PPMetaDataMngrCOMP* PPDomainRightSvr::Login(const QString& enterpriseCode, const QString& loginCode,
                                            const QString& password) {
    const QString code = qv::upTrim(enterpriseCode);
    auto* manager = new PPMetaDataMngrCOMP(Marketplace); // the marketplace's child
    try {
        manager->Load();
        const QString sessionText = PPEnterpriseServer::of(code).Login(loginCode, password);
        manager->Logined(code, sessionText);
        Marketplace->OnAfterLogin(code);
    } catch (...) {
        if (Marketplace->GetMetaDataMngr(code) == manager) {
            LogOff(manager);
        } else {
            manager->UnLoad();
            delete manager;
        }
        throw;
    }
    return manager;
}

int PPDomainRightSvr::Login() {
    try {
        int result = -1;
        TPPLogin window(nullptr, result, this);
        window.exec();
        return result > 0 ? 1 : -1;
    } catch (Exception& e) {
        Marketplace->LogException(e);
        Marketplace->ShowSysMessage(e);
        return -1;
    }
}

void PPDomainRightSvr::LogOff(PPMetaDataMngrCOMP* manager) {
    if (PCLoginSession* session = manager->getSession()) {
        // The linked enterprises' managers hold sub-sessions of this session: they go first.
        if (PCSet<PCLoginSession>* subs = session->getSubSessions())
            for (int i = subs->Count() - 1; i >= 0; --i) {
                PPMetaDataMngrCOMP* sub = Marketplace->GetMetaDataMngrCOMP(subs->Items(i)->getEnterpriseCode());
                if (sub && sub->getSession() == subs->Items(i))
                    LogOff(sub);
            }
        if (!session->getParentSession()) {
            try {
                PPEnterpriseServer::of(manager->GetMDMCode()).LogOff(session->getSessionID());
            } catch (const std::exception& e) {
                // The server ends a session it no longer hears from; the manager closes anyway.
                qvWarning(lcECBase,
                          QStringLiteral("log-off of %1 failed: %2").arg(manager->GetMDMCode(), qv::messageOf(e)));
            }
        }
    }
    Marketplace->CloseMDM(manager);
}

namespace {

const PPClassRegistration registration("PPDomainRightSvr", PPMakeWithCode<PPDomainRightSvr>);

} // namespace
