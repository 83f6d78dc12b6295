/*
 * Fetches the enterprise's definition for display and refuses to delete it or open a property page
 * for it. It is built without a parent, and packages are the only children it accepts.
 */
#include "client/model/designer/PPDomainModelItemEnterprise.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"

PPDomainModelItemEnterprise::PPDomainModelItemEnterprise(PPDomainModelSvr* svr, const QString& id)
    : PPDomainModelItem(svr, id, nullptr) {}

PPDomainModelItemEnterprise::~PPDomainModelItemEnterprise() {
    Unload();
}

QString PPDomainModelItemEnterprise::GetCaption() {
    // The ID stands in as the caption until LoadDef has given XML a root element.
    return XML->DocumentElement() ? RootAtt(QStringLiteral("ecode")) : ID;
}

bool PPDomainModelItemEnterprise::CanAddSubItem(PPDomainModelItemType type) {
    return type == mitPackage && PPDomainModelItem::CanAddSubItem(type);
}

void PPDomainModelItemEnterprise::FreshView() {
    ShowXMLInPage();
}

void PPDomainModelItemEnterprise::LoadDef() {
    // The call takes no item ID: the enterprise code alone selects the definition.
    XML->LoadFromXML(PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->GetEnerpriseDefInfo());
    FreshView();
}

void PPDomainModelItemEnterprise::DeleteDef() {
    throw Exception(QStringLiteral("不能删除此节点"));
}

void PPDomainModelItemEnterprise::OpenAttribute() {
    throw Exception(QStringLiteral("此条目无属性页面"));
}
