/*
 * Creates the service and script objects that work on a connection. A service is made through the
 * registry, either under a name the caller gives or under one derived from the attribute
 * definition behind the ERI. KeepService records services in a set that the connection creates on
 * first use and freeServices deletes. Scripts are not recorded there and belong to the caller.
 */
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

// The ERI is completed with the enterprise's code; without an enterprise it is used as given. The
// new service is kept by the connection.
ASService* ASDBConnection::CreateServiceA(const QString& serviceName, const QString& eri) {
    const QString fullERI = m_enterprise ? PCTools::GetFullERI(m_enterprise->getCode(), eri) : eri;
    ASService* service = ASServiceRegistry::Create(serviceName, this, fullERI);
    if (!service)
        throw PCException(etError, serviceName, QStringLiteral("ASDBConnection"), QStringLiteral("无法创建服务对象"));
    return KeepService(service);
}

// Unlike the overload with a name, this one does not keep the service: the caller must pass it to
// KeepService, as CreateService does, or look after it. Without an enterprise there is no
// definition, so the call throws.
ASService* ASDBConnection::CreateServiceA(const QString& eri) {
    const QString fullERI = m_enterprise ? PCTools::GetFullERI(m_enterprise->getCode(), eri) : eri;
    // Declared to return a service although it only throws, so that "return fail(...)" fits each
    // branch.
    auto fail = [&](const QString& text) -> ASService* {
        throw PCException(etError, fullERI, QStringLiteral("ASDBConnection"), text + fullERI);
    };
    PCAttributeDef* def = m_enterprise ? m_enterprise->getAttDef(fullERI) : nullptr;
    if (!def)
        return fail(QStringLiteral("(*错误ERI*)"));
    const XMLNode root = def->getSubDefNode(QString());
    if (qv::isTrueText(root.Attributes(QStringLiteral("INVISIBLE"))))
        return fail(QStringLiteral("(*非公开属性*)"));
    // TYPE decides first; the attribute code DATA counts only when TYPE is neither DS nor ED.
    const QString type = qv::trimStr(root.Attributes(QStringLiteral("TYPE"))).toUpper();
    QString serviceName;
    if (type == QLatin1String("DS"))
        serviceName = QStringLiteral("DATASET");
    else if (type == QLatin1String("ED"))
        serviceName = QStringLiteral("EDIT");
    else if (qv::trimStr(PCTools::ERIAttCode(fullERI)).toUpper() == QLatin1String("DATA"))
        serviceName = QStringLiteral("DATA");
    else
        return fail(QStringLiteral("不支持的类型"));
    ASService* service = ASServiceRegistry::Create(serviceName, this, fullERI);
    if (!service)
        throw PCException(etError, serviceName, QStringLiteral("ASDBConnection"), QStringLiteral("无法创建服务对象"));
    return service;
}

ASService* ASDBConnection::CreateService(const QString& eri) {
    return KeepService(CreateServiceA(eri));
}

ASService* ASDBConnection::KeepService(ASService* service) {
    if (!service)
        return nullptr;
    if (!m_services)
        m_services = new PCSet<ASService>(true);
    // Keeping the same object twice leaves one entry.
    if (m_services->IndexOfObject(service) < 0)
        m_services->Add(service->GetERI(), service);
    return service;
}

int ASDBConnection::GetServiceCount() const {
    return m_services ? m_services->Count() : 0;
}

void ASDBConnection::freeServices() {
    delete m_services;
    // The reset lets GetServiceCount answer 0 and the next KeepService start a new set.
    m_services = nullptr;
}

PCScripts* ASDBConnection::CreateScript(const QString& eri, const XMLNode& node) {
    try {
        // The unique_ptr frees the script if AddObj throws.
        auto script = std::make_unique<PCScripts>(eri, node);
        script->AddObj(QStringLiteral("DB"), this);
        return script.release();
    } catch (const std::exception& e) {
        // The callers report a missing script object themselves; the cause is only here.
        qvWarning(lcASDB, QStringLiteral("script of %1 not made: %2").arg(eri, qv::messageOf(e)));
        return nullptr;
    }
}
