/*
 * Attaches a batch context to its connection and makes services and script objects through it.
 * Both ways of making a service complete the ERI with the enterprise's code and hand this context
 * to the registry, so that the service works in the same batch. They differ in ownership: services
 * that pass through KeepService live as long as the context, the others belong to the caller.
 */
#include "appserver/base/ASBatchContext.h"

#include "appserver/base/ASService.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCException.h"
#include "core/base/PCSet.h"
#include "core/meta/PCAttributeDef.h"
#include "core/script/PCScripts.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <memory>

namespace {

const QString kClassName = QStringLiteral("ASDBConnection");

} // namespace

ASBatchContext& ASBatchContext::of(ASDBConnection* connection) {
    // The slot is a reference to the connection's own pointer, so filling it hands the context to
    // the connection, and a second call finds it there.
    std::unique_ptr<ASDBConnectionPart>& slot = connection->batchContext();
    if (!slot) {
        // The constructor is private, which rules out make_unique. The raw pointer is also what
        // the two lambdas capture; it stays valid for them because the context's destructor clears
        // both sources.
        ASBatchContext* const context = new ASBatchContext(connection);
        slot.reset(context);
        // Scripts read the batch's own script object as "DB.Script" and its session as "DB.Session".
        connection->setScriptSource([context] { return context->getScripts(); });
        connection->setSessionSource([context] { return context->Session.get(); });
    }
    // The cast is unchecked: it relies on the slot holding nothing but an ASBatchContext.
    return static_cast<ASBatchContext&>(*slot);
}

ASBatchContext* ASBatchContext::find(const ASDBConnection* connection) {
    return connection ? static_cast<ASBatchContext*>(connection->batchContext().get()) : nullptr;
}

const std::shared_ptr<PCLoginSession>& ASBatchContext::sessionOf(const ASDBConnection* connection) {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call. A caller that must keep the session alive across a rebinding has to copy the
    // shared_ptr.
    static const std::shared_ptr<PCLoginSession> none;
    const ASBatchContext* context = find(connection);
    return context ? context->Session : none;
}

ASService* ASBatchContext::CreateServiceA(const QString& serviceName, const QString& eri) {
    // Without an enterprise there is no code to complete the ERI with, and it is passed on as
    // given.
    const QString fullERI =
        ASEnterprise::of(connection_) ? PCTools::GetFullERI(ASEnterprise::of(connection_)->getCode(), eri) : eri;
    // No kept service is looked up first, so two calls with the same name and ERI make two
    // services. The pointer returned is borrowed from the context.
    return KeepService(ASServiceRegistry::CreateOrRaise(serviceName, connection_, fullERI, kClassName, this));
}

std::unique_ptr<ASService> ASBatchContext::CreateServiceA(const QString& eri) {
    const QString fullERI =
        ASEnterprise::of(connection_) ? PCTools::GetFullERI(ASEnterprise::of(connection_)->getCode(), eri) : eri;
    // The lookup needs the completed ERI. A null definition is not handled here but passed on to
    // ServiceOfDefinition together with the message texts.
    PCAttributeDef* def = ASEnterprise::of(connection_) ? ASEnterprise::of(connection_)->getAttDef(fullERI) : nullptr;
    const QString serviceName = ASServiceRegistry::ServiceOfDefinition(
        def, fullERI,
        {kClassName, QStringLiteral("(*错误ERI*)") + fullERI, QStringLiteral("(*非公开属性*)"),
         QStringLiteral("不支持的类型") + fullERI});
    return ASServiceRegistry::CreateOrRaise(serviceName, connection_, fullERI, kClassName, this);
}

ASService* ASBatchContext::CreateService(const QString& eri) {
    return KeepService(CreateServiceA(eri));
}

ASService* ASBatchContext::KeepService(std::unique_ptr<ASService> service) {
    if (!service)
        return nullptr;
    if (!services_)
        services_ = std::make_unique<PCSet<ASService>>(true);
    // The plain pointer is taken before release() empties the unique_ptr. The key is read through
    // it as well, because the order in which the arguments of Add are evaluated is unspecified.
    ASService* kept = service.get();
    services_->Add(kept->GetERI(), service.release());
    return kept;
}

int ASBatchContext::GetServiceCount() const {
    // Counts kept services only; one handed out by the owning CreateServiceA is not among them.
    return services_ ? services_->Count() : 0;
}

std::unique_ptr<PCScripts> ASBatchContext::CreateScript(const QString& eri, const XMLNode& node) {
    // A standard exception while the script is built or given its "DB" object becomes a null
    // result, which callers must check for; other exception types pass through.
    try {
        ASEnterprise* enterprise = ASEnterprise::of(connection_);
        auto script =
            std::make_unique<PCScripts>(eri, node, enterprise ? enterprise->definitionSource() : PCGetAttDefFunc());
        script->AddObj(QStringLiteral("DB"), connection_);
        return script;
    } catch (const std::exception& e) {
        // The callers report a missing script object themselves; the cause is only here.
        qvWarning(lcASDB, QStringLiteral("script of %1 not made: %2").arg(eri, qv::messageOf(e)));
        return nullptr;
    }
}
