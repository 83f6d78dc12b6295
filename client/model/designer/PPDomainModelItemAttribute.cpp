#include "client/model/designer/PPDomainModelItemAttribute.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"

PPDomainModelItemAttribute::PPDomainModelItemAttribute(PPDomainModelSvr* svr, const QString& id,
                                                       PPDomainModelItem* parent)
    : PPDomainModelItemReadOnly(svr, id, parent) {}

QString PPDomainModelItemAttribute::GetCaption() {
    return CodeNameCaption(QStringLiteral("[新建属性]"));
}

void PPDomainModelItemAttribute::LoadDef() {
    if (ID.isEmpty())
        throw Exception(QStringLiteral("无法装载不存在的新建条目"));
    XML->LoadFromXML(PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->GetAttDefInfo(ID));
    FreshView();
}

void PPDomainModelItemAttribute::DeleteDef() {
    if (!ID.isEmpty())
        PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->DeleteAttDef(ID);
}

void PPDomainModelItemAttribute::OpenAttribute() {
    throw Exception(QStringLiteral("此条目无属性页面"));
}
