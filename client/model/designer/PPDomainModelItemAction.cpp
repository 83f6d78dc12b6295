#include "client/model/designer/PPDomainModelItemAction.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"

PPDomainModelItemAction::PPDomainModelItemAction(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent)
    : PPDomainModelItemReadOnly(svr, id, parent) {}

QString PPDomainModelItemAction::GetCaption() {
    return CodeNameCaption(QStringLiteral("[新建活动]"));
}

void PPDomainModelItemAction::LoadDef() {
    if (ID.isEmpty())
        throw Exception(QStringLiteral("无法装载不存在的新建条目"));
    XML->LoadFromXML(PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->GetActionDefInfo(ID));
    FreshView();
}

void PPDomainModelItemAction::DeleteDef() {
    if (!ID.isEmpty())
        PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->DeleteActionDef(ID);
}

void PPDomainModelItemAction::OpenAttribute() {
    throw Exception(QStringLiteral("此条目无属性页面"));
}
