/*
 * Loads, edits and stores the definition of one action through the enterprise's application
 * server. A new item starts from a built-in template, a stored one from what LoadDef fetches into
 * XML. Save sends the page text under the attribute's ID, then makes that text the new XML and
 * shows it again.
 */
#include "client/model/designer/PPDomainModelItemAction.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

PPDomainModelItemAction::PPDomainModelItemAction(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent)
    : PPDomainModelItem(svr, id, parent) {
    if (!ID.isEmpty())
        return;
    XML->LoadFromXML(QStringLiteral("<ACTION ecode=\"###\" ename=\"新建活动\" actionid=\"\" workflowdefid=\"\" "
                                    "createby=\"ADMIN\" createtime=\"2003-1-1\" modifyby=\"ADMIN\" "
                                    "modifytime=\"2003-1-1\" estatus=\"1\"><DEF><ACTION DISABLECMDS=\"\" "
                                    "INSTCOMMAND=\"\" FLOW=\"\" REFENTITY=\"\"/></DEF><MEMO/></ACTION>"));
}

QString PPDomainModelItemAction::GetCaption() {
    return CodeNameCaption(QStringLiteral("[新建活动]"));
}

bool PPDomainModelItemAction::GetReadOnly() {
    // The entity is two levels up, above the attribute. Without a full parent chain the item
    // counts as editable, so Save tests Parent for itself.
    return Parent && Parent->Parent && Parent->Parent->GetReadOnly();
}

void PPDomainModelItemAction::LoadDef() {
    if (qv::trimStr(ID).isEmpty() || !Parent || qv::trimStr(Parent->ID).isEmpty())
        throw Exception(QStringLiteral("无法装载不存在的新建条目"));
    XML->LoadFromXML(PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->GetActionDefInfo(ID));
    FreshView();
}

bool PPDomainModelItemAction::Save() {
    if (!GetModified() || GetReadOnly() || !Parent)
        return false;
    // The text is parsed once before the call, so that broken XML throws here and neither the
    // server nor ID and XML are touched.
    const QString text = PageText();
    { const PCXML check(text); }
    QString id = ID;
    const QString entityCode = Parent->Parent ? Parent->Parent->GetCode() : QString();
    PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->SetActionDefInfo(Parent->ID, id, text, entityCode);
    // Must be read before SetID, after which a new item looks like a stored one.
    const bool wasNew = qv::trimStr(ID).isEmpty();
    XML->LoadFromXML(text);
    if (wasNew) {
        SetID(id);
        // The saved text of a new action still carries the template's empty actionid, so the ID is
        // written into XML before FreshView shows it.
        XML->DocumentElement().SetAttribute(QStringLiteral("actionid"), ID);
    }
    FreshView();
    return true;
}

void PPDomainModelItemAction::DeleteDef() {
    if (!qv::trimStr(ID).isEmpty() && Parent && !qv::trimStr(Parent->ID).isEmpty())
        PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->DeleteActionDef(ID);
}

void PPDomainModelItemAction::OpenAttribute() {
    throw Exception(QStringLiteral("此条目无属性页面"));
}
