#include "appserver/base/ASService.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCException.h"
#include "core/base/PCSet.h"
#include "core/script/PCScripts.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"

#include <memory>

ASService* ASDBConnection::CreateServiceA(const QString& serviceName, const QString& eri) {
    const QString fullERI = m_enterprise ? PCTools::GetFullERI(m_enterprise->getCode(), eri) : eri;
    ASService* service = ASServiceRegistry::Create(serviceName, this, fullERI);
    if (!service)
        throw PCException(etError, serviceName, QStringLiteral("ASDBConnection"), QStringLiteral("无法创建服务对象"));
    return KeepService(service);
}

ASService* ASDBConnection::KeepService(ASService* service) {
    if (!service)
        return nullptr;
    if (!m_services)
        m_services = new PCSet<ASService>(true);
    if (m_services->IndexOfObject(service) < 0)
        m_services->Add(service->GetERI(), service);
    return service;
}

int ASDBConnection::GetServiceCount() const {
    return m_services ? m_services->Count() : 0;
}

void ASDBConnection::freeServices() {
    delete m_services;
    m_services = nullptr;
}

PCScripts* ASDBConnection::CreateScript(const QString& eri, const XMLNode& node) {
    try {
        auto script = std::make_unique<PCScripts>(eri, node);
        script->AddObj(QStringLiteral("DB"), this);
        return script.release();
    } catch (const std::exception&) {
        // The callers report a missing script object themselves.
        return nullptr;
    }
}
