#include "client/model/designer/PPDomainModelItemRole.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"

PPDomainModelItemRole::PPDomainModelItemRole(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent)
    : PPDomainModelItemReadOnly(svr, id, parent) {}

QString PPDomainModelItemRole::GetCaption() {
    return CodeNameCaption(QStringLiteral("[新建角色]"));
}

void PPDomainModelItemRole::LoadDef() {
    if (ID.isEmpty())
        throw Exception(QStringLiteral("无法装载不存在的新建条目"));
    XML->LoadFromXML(PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->GetRoleDefInfo(ID));
    FreshView();
}

void PPDomainModelItemRole::DeleteDef() {
    if (!ID.isEmpty())
        PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->DeleteRoleDef(ID);
}

void PPDomainModelItemRole::OpenAttribute() {
    throw Exception(QStringLiteral("此条目无属性页面"));
}
