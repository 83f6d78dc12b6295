/*
 * Takes a user through login to and log-off from an enterprise and answers which actions that user
 * may run. Both Login overloads build and load a fresh PPMetaDataMngrCOMP, have it completed
 * through LoginStep and then tell the marketplace; when that fails, discard chooses between a full
 * log-off and a plain unload. The rights answers start from the manager found for an ERI, and
 * HasActionRight keeps the last one in last_. PromptCommandActions builds on GetCommandActions,
 * which narrows the definition's actions by the packet's source and the command's verb.
 */
#include "client/base/login/PPDomainRightSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/QVECLogging.h"
#include "client/base/login/TPPChangePassword.h"
#include "client/base/login/TPPLogin.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCStringList.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <memory>
#include <utility>

namespace {

// The action codes of a "~" list, each trimmed and upper-cased, empty ones left out.
QStringList actionList(const QString& text) {
    QStringList out;
    for (const QString& a : text.split(QLatin1Char('~'), Qt::SkipEmptyParts)) {
        // SkipEmptyParts drops only parts of no length, so blank ones are tested again after
        // trimming: " new ~~ ~edit" gives NEW and EDIT.
        const QString code = qv::upTrim(a);
        if (!code.isEmpty())
            out << code;
    }
    return out;
}

} // namespace

PPDomainRightSvr::PPDomainRightSvr(PPEntity* entity, const QString& code)
    : PPRights(entity, code), HttpClient(&PPDomainRightSvr::PostForm) {}

void PPDomainRightSvr::LoginStep(PPMetaDataMngrCOMP* manager, const QString& enterpriseCode, const QString& loginCode,
                                 const QString& password, const QString& clientValues) {
    const QString code = qv::upTrim(enterpriseCode);
    // The server is asked before the manager is touched: when it refuses with an exception,
    // Logined does not run and the manager stays unregistered.
    const QString sessionText = PPEnterpriseServer::of(code).Login(loginCode, password, clientValues);
    manager->Logined(code, sessionText);
}

PPMetaDataMngrCOMP* PPDomainRightSvr::Login(const QString& enterpriseCode, const QString& loginCode,
                                            const QString& password) {
    const QString code = qv::upTrim(enterpriseCode);
    auto* manager = new PPMetaDataMngrCOMP(Marketplace); // the marketplace's child
    try {
        manager->Load();
        LoginStep(manager, code, loginCode, password, QString());
        Marketplace->OnAfterLogin(code);
    } catch (...) {
        discard(manager);
        throw;
    }
    return manager;
}

int PPDomainRightSvr::Login() {
    PPMetaDataMngrCOMP* manager = nullptr;
    try {
        manager = new PPMetaDataMngrCOMP(Marketplace); // the marketplace's child
        manager->Load();
        int result = -1;
        {
            // The window holds a reference to result and a pointer to the manager, so the block
            // ends its life before the one is judged and the other discarded.
            TPPLogin window(nullptr, result, manager);
            window.HttpClient = HttpClient;
            window.exec();
        }
        // Only a positive result counts as a login; 0 (cancelled) and -1 (undecided) both fall
        // through. The exchange empties manager before discard runs, so that an exception thrown
        // there does not make the handlers discard it twice.
        if (result > 0) {
            Marketplace->OnAfterLogin(manager->GetMDMCode());
            return 1;
        }
        // A login that failed after its manager was registered, then cancelled, is undone too.
        discard(std::exchange(manager, nullptr));
        return -1;
    } catch (Exception& e) {
        if (manager)
            discard(manager);
        Marketplace->LogException(e);
        Marketplace->ShowSysMessage(e);
        return -1;
    } catch (const std::exception& e) {
        if (manager)
            discard(manager);
        Exception error(qv::messageOf(e));
        Marketplace->LogException(error);
        Marketplace->ShowSysMessage(error);
        return -1;
    }
}

// Comparing the pointer as well as the code matters: a different manager may be registered under
// the same code and must not be logged off instead. The caller must not use the pointer
// afterwards.
void PPDomainRightSvr::discard(PPMetaDataMngrCOMP* manager) {
    if (!manager->GetMDMCode().isEmpty() && Marketplace->GetMetaDataMngr(manager->GetMDMCode()) == manager) {
        LogOff(manager);
        return;
    }
    const std::unique_ptr<PPMetaDataMngrCOMP> discarded(manager); // destroyed also when unloading fails
    try {
        manager->UnLoad();
    } catch (const std::exception& e) {
        qvWarning(lcECBase, QStringLiteral("unload of a discarded manager failed: %1").arg(qv::messageOf(e)));
    }
}

void PPDomainRightSvr::LogOff(PPMetaDataMngrCOMP* manager) {
    if (!manager || manager->GetMDMCode().isEmpty() || Marketplace->GetMetaDataMngr(manager->GetMDMCode()) != manager)
        return;
    if (PCLoginSession* session = manager->getSession()) {
        // The linked enterprises' managers hold sub-sessions of this session: they go first.
        if (PCSet<PCLoginSession>* subs = session->getSubSessions())
            for (int i = subs->Count() - 1; i >= 0; --i) {
                // The walk runs from the last index down, so that the positions still to visit
                // hold even if closing a manager shrinks the set. The manager found by code may
                // belong to another login; only the one holding this very sub-session is logged
                // off.
                PPMetaDataMngrCOMP* sub = Marketplace->GetMetaDataMngrCOMP(subs->Items(i)->getEnterpriseCode());
                if (sub && sub->getSession() == subs->Items(i))
                    LogOff(sub);
            }
        // A session with a parent is not ended at the server on its own; only the top one is
        // reported.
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

bool PPDomainRightSvr::isAdministrator(const PCLoginSession* session) {
    const QString user = qv::upTrim(session->getUserCode());
    return user == QLatin1String("ADMIN") || user == QLatin1String("MADMIN");
}

// Answers from last_ when the ERI starts with the remembered code followed by a dot. With code
// ACME, "acme.ORD.NO" matches, while "ACMEX.ORD" has X at index 4 and goes to the marketplace. The
// length is tested first because at() needs a valid index.
PPMetaDataMngr* PPDomainRightSvr::managerOf(const QString& eri) {
    const QStringView e = QStringView(eri).trimmed();
    const QString& code = last_.code;
    // A manager leaves the marketplace only to be destroyed (CloseMDM), which clears the pointer.
    if (last_.manager && e.size() > code.size() && e.at(code.size()) == QLatin1Char('.') &&
        (e.startsWith(code) || e.startsWith(code, Qt::CaseInsensitive)))
        return last_.manager;
    PPMetaDataMngr* manager = Marketplace->GetMetaDataMngr(eri);
    // Storing a whole new LastManager also resets session and admin, so the administrator answer
    // cannot carry over to another enterprise. A failed lookup is stored as null and is tried
    // again next time.
    last_ = LastManager{manager, manager ? manager->GetMDMCode() : QString()};
    return manager;
}

bool PPDomainRightSvr::HasActionRight(const QString& eri, const QString& action) {
    PPMetaDataMngr* any = managerOf(eri);
    auto* manager = qobject_cast<PPMetaDataMngrCOMP*>(any);
    if (!manager)
        return any != nullptr; // the client's own definitions need no login
    const PCLoginSession* session = manager->getSession();
    if (!session)
        return false;
    if (last_.session != session) {
        last_.session = session;
        last_.admin = isAdministrator(session);
    }
    return last_.admin || session->hasRight(eri, action);
}

QString PPDomainRightSvr::GetCommandActions(PPCommand* command, PPDataPack* packet) {
    const QString eri = qv::upTrim(command->DomainERI);
    PPMetaDataMngrCOMP* manager = Marketplace->GetMetaDataMngrCOMP(eri);
    if (!manager)
        return QString();
    QStringList actions = actionList(manager->GetActionsOfAtt(eri));
    if (actions.isEmpty())
        return QString();
    // Stays null when the packet names no source or the source action has no definition; the
    // post-action test below then filters nothing.
    PCActionDef* source = nullptr;
    if (packet && !qv::trimStr(packet->SourceERI).isEmpty() && !qv::trimStr(packet->SourceAction).isEmpty()) {
        const QString sourceERI = qv::upTrim(packet->SourceERI);
        PCAttributeDef* sourceDef = Marketplace->GetEntityByERI(sourceERI)->GetAttDefByCode(sourceERI);
        source = sourceDef ? sourceDef->GetActionDef(packet->SourceAction) : nullptr;
    }
    PCAttributeDef* def = Marketplace->GetAttDefByERI(eri);
    const QString verb = qv::upTrim(command->Verb);
    // Runs backwards because removeAt shifts the later entries: removing index 1 of three moves
    // only index 2, which has been visited already.
    for (qsizetype i = actions.size() - 1; i >= 0; --i) {
        if (source && !source->IsValidPostAction(eri, actions.at(i))) {
            actions.removeAt(i);
            continue;
        }
        // An action the definition does not describe disables no verb.
        PCActionDef* own = def ? def->GetActionDef(actions.at(i)) : nullptr;
        if (own && !own->GetIsEnabledCommand(verb))
            actions.removeAt(i);
    }
    return actions.join(QLatin1Char('~'));
}

QString PPDomainRightSvr::PromptCommandActions(PPCommand* command, PPDataPack* packet) {
    const QStringList actions = GetCommandActions(command, packet).split(QLatin1Char('~'), Qt::SkipEmptyParts);
    // None or one action leaves nothing to choose, so the answer is empty without a prompt.
    if (actions.size() < 2)
        return QString();
    PCAttributeDef* def = Marketplace->GetAttDefByERI(qv::upTrim(command->DomainERI));
    PCStringList choices;
    for (const QString& action : actions) {
        PCActionDef* own = def ? def->GetActionDef(action) : nullptr;
        // Each choice reads "code=name"; an action without a definition shows its code as the
        // name.
        choices.Add(action + QLatin1Char('=') + (own ? own->getActionName() : action));
    }
    return qv::trimStr(Marketplace->PromptForSelect(QStringLiteral("选择要执行的活动"), &choices, false));
}

void PPDomainRightSvr::ShowChangePassword(const QString& enterpriseCode) {
    TPPChangePassword dialog(nullptr, enterpriseCode);
    dialog.exec();
}

QString PPDomainRightSvr::PostForm(const QString& address, const QStringList& fields) {
    return PPMarketplace::HttpPost(address, fields);
}

namespace {

const PPClassRegistration registration("PPDomainRightSvr", PPMakeWithCode<PPDomainRightSvr>);

} // namespace
