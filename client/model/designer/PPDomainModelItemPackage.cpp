/*
 * Stores package definitions and handles the check-out state of the entities directly below a
 * package in one server call. GetEntityIDs collects the IDs, the server answers for all of them
 * together, and ApplyCheckInfo hands each entity its own value. The first load of the children
 * also fetches this state once.
 */
#include "client/model/designer/PPDomainModelItemPackage.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/PPDomainModelItemEntity.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QDateTime>

PPDomainModelItemPackage::PPDomainModelItemPackage(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent)
    : PPDomainModelItem(svr, id, parent) {
    if (!ID.isEmpty())
        return;
    XML->LoadFromXML(QStringLiteral("<PACKAGE ecode=\"###\" ename=\"新建包\" s_p_packageid=\"\" packageid=\"\" "
                                    "createby=\"admin\" createtime=\"2003-1-1\" modifyby=\"admin\" "
                                    "modifytime=\"2003-1-1\" estatus=\"1\"><DEF><PACKAGE/></DEF><MEMO/></PACKAGE>"));
    // Only a package is entered as the parent package. Directly below the enterprise the attribute
    // stays empty.
    if (qobject_cast<PPDomainModelItemPackage*>(parent))
        XML->DocumentElement().SetAttribute(QStringLiteral("s_p_packageid"), parent->ID);
}

QString PPDomainModelItemPackage::GetCaption() {
    return CodeNameCaption(QStringLiteral("[新建包]"));
}

bool PPDomainModelItemPackage::CanAddSubItem(PPDomainModelItemType type) {
    // Names the kinds that are refused; the others, packages and entities among them, are left to
    // the base.
    if (type == mitAttribute || type == mitEnterprise || type == mitDataSet || type == mitEdit)
        return false;
    return PPDomainModelItem::CanAddSubItem(type);
}

void PPDomainModelItemPackage::FreshView() {
    ShowXMLInPage();
}

void PPDomainModelItemPackage::LoadNextLevel() {
    // The children must be there first, because FreshCheckInfo finds the entities through
    // SubItems.
    PPDomainModelItem::LoadNextLevel();
    if (!CheckInfoLoaded) {
        FreshCheckInfo();
        // Set after the call, so that a failed request is tried again the next time the level is
        // loaded.
        CheckInfoLoaded = true;
    }
}

void PPDomainModelItemPackage::LoadDef() {
    if (ID.isEmpty())
        throw Exception(QStringLiteral("无法装载不存在的新建条目"));
    XML->LoadFromXML(PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->GetPackageDefInfo(ID));
    FreshView();
}

bool PPDomainModelItemPackage::Save() {
    // Unlike an entity, a package has no holder and no read-only test here.
    if (!GetModified())
        return false;
    const QString text = PageText();
    { const PCXML check(text); }
    QString id = ID;
    // The parent package is not passed separately; it reaches the server only as s_p_packageid
    // inside the text.
    PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->SetPackageDefInfo(id, text);
    const bool wasNew = ID.isEmpty();
    XML->LoadFromXML(text);
    if (wasNew) {
        // The ID comes back through the copy given to the call, and goes into both the item and
        // its XML before the refresh.
        SetID(id);
        XML->DocumentElement().SetAttribute(QStringLiteral("packageid"), ID);
    }
    FreshView();
    return true;
}

void PPDomainModelItemPackage::DeleteDef() {
    if (!ID.isEmpty())
        PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->DeletePackageDef(ID);
}

void PPDomainModelItemPackage::OpenAttribute() {
    throw Exception(QStringLiteral("此条目无属性页面"));
}

void PPDomainModelItemPackage::GetEntityIDs(QStringList& list) {
    // Only direct children count, so entities in nested packages are not included. New entities
    // have no ID the server could know and are left out.
    for (PPDomainModelItem* child : SubItems)
        if (child->ItemType == mitEntity && !qv::trimStr(child->ID).isEmpty())
            list << child->ID;
}

void PPDomainModelItemPackage::ApplyCheckInfo(PCValueList* answer) {
    for (PPDomainModelItem* child : SubItems) {
        auto* entity = qobject_cast<PPDomainModelItemEntity*>(child);
        if (!entity || child->ItemType != mitEntity)
            continue;
        // Each value goes through the same parser as a single entity's answer, so a changed holder
        // triggers the entity's own prompt and reload.
        entity->ApplyCheckValue(answer->GetPropValue(QStringLiteral("A") + child->ID));
    }
}

void PPDomainModelItemPackage::CheckInOut(bool checkOut) {
    QStringList ids;
    GetEntityIDs(ids);
    if (ids.isEmpty())
        return;
    PCValueList answer;
    // The IDs travel as one string: entities 12 and 15 are sent as "12~15", and their values come
    // back under A12 and A15.
    PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->setCheckInfo(ids.join(QLatin1Char('~')), checkOut, &answer);
    ApplyCheckInfo(&answer);
}

void PPDomainModelItemPackage::FreshCheckInfo() {
    QStringList ids;
    GetEntityIDs(ids);
    // A package without stored entities is not worth a call, and an empty ID list is never sent.
    if (ids.isEmpty())
        return;
    PCValueList answer;
    PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->getCheckInfo(ids.join(QLatin1Char('~')), &answer);
    ApplyCheckInfo(&answer);
}
