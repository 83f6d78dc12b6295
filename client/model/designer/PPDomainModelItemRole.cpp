/*
 * Keeps a role's definition as XML and moves it between the server's facade and the memo page.
 * LoadDef fills XML and shows it through FreshView; Save goes the other way, from the page's text
 * to the facade and then into XML. An empty ID marks a role not stored yet, which LoadDef refuses,
 * DeleteDef passes over and Save turns into a stored one.
 */
#include "client/model/designer/PPDomainModelItemRole.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include "core/base/PCStringList.h"

#include <QPlainTextEdit>
#include <QTreeWidgetItem>

PPDomainModelItemRole::PPDomainModelItemRole(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent)
    : PPDomainModelItem(svr, id, parent) {
    if (!ID.isEmpty())
        return;
    XML->LoadFromXML(QStringLiteral("<ROLE ecode=\"###\" ename=\"新建角色\" packageid=\"\" roleid=\"\" "
                                    "createby=\"admin\" createtime=\"2003-1-1\" modifyby=\"admin\" "
                                    "modifytime=\"2003-1-1\" estatus=\"1\"><DEF/><RIGHT/><MEMO/></ROLE>"));
    XML->DocumentElement().SetAttribute(QStringLiteral("packageid"), parent ? parent->ID : QString());
}

QString PPDomainModelItemRole::GetCaption() {
    return CodeNameCaption(QStringLiteral("[新建角色]"));
}

void PPDomainModelItemRole::FreshView() {
    if (Page()) {
        Page()->Memo1->setPlainText(XML->GetXMLStringList()->Text());
        Page()->SetModified(false);
    }
    if (Node)
        Node->setText(0, GetCaption());
}

void PPDomainModelItemRole::LoadDef() {
    if (ID.isEmpty())
        throw Exception(QStringLiteral("无法装载不存在的新建条目"));
    XML->LoadFromXML(PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->GetRoleDefInfo(ID));
    FreshView();
}

bool PPDomainModelItemRole::Save() {
    if (!GetModified())
        return false;
    const QString text = PageText();
    // Text that is no XML goes no further than here.
    { const PCXML check(text); }
    // A copy goes into the call: for a new role it starts empty and afterwards holds the ID that
    // SetID takes over.
    QString id = ID;
    PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->SetRoleDefInfo(id, text);
    const bool wasNew = ID.isEmpty();
    XML->LoadFromXML(text);
    if (wasNew) {
        SetID(id);
        // The text was sent before the ID was known, so roleid is filled in here, ahead of
        // FreshView showing it.
        XML->DocumentElement().SetAttribute(QStringLiteral("roleid"), ID);
    }
    FreshView();
    return true;
}

void PPDomainModelItemRole::DeleteDef() {
    // Nothing is sent for an unstored role or one whose parent has a blank ID.
    if (!ID.isEmpty() && Parent && !qv::trimStr(Parent->ID).isEmpty())
        PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->DeleteRoleDef(ID);
}

void PPDomainModelItemRole::OpenAttribute() {
    throw Exception(QStringLiteral("此条目无属性页面"));
}
