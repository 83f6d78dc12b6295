/*
 * Stores entity definitions and tracks who has each entity checked out. Answers from the server
 * pass through ApplyCheckValue into SetCheckOutUser, which alone changes the holder fields, and
 * GetReadOnly compares them with the session's user. Save stores the page text and then asks for
 * the holder again; SaveAll adds the notices to the definition cache and the upload.
 */
#include "client/model/designer/PPDomainModelItemEntity.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/PPDomainModelSvr.h"
#include "client/model/designer/TPPFormEntityMngr.h"
#include "client/model/designer/TPPFrameDomainModelViewItemMemo.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QTreeWidgetItem>

namespace {

// Null when there is no marketplace, no metadata manager for the enterprise or no session; callers
// must test for it.
PCLoginSession* sessionOf(const QString& enterpriseCode) {
    PPMetaDataMngrCOMP* mngr = Marketplace ? Marketplace->GetMetaDataMngrCOMP(enterpriseCode) : nullptr;
    return mngr ? mngr->getSession() : nullptr;
}

// The current time goes through text to whole seconds, so that it is the same kind of number as
// the times ApplyCheckValue parses.
double now() {
    const QDateTime t = QDateTime::currentDateTime();
    return PCTools::StringToDateTime(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace

PPDomainModelItemEntity::PPDomainModelItemEntity(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent)
    : PPDomainModelItem(svr, id, parent) {
    if (!ID.isEmpty())
        return;
    XML->LoadFromXML(QStringLiteral("<ENTITY ecode=\"###\" ename=\"新建实体\" entityid=\"\" packageid=\"\" "
                                    "createby=\"ADMIN\" createtime=\"2003-1-1\" modifyby=\"ADMIN\" "
                                    "modifytime=\"2003-1-1\" estatus=\"1\"><DEF><ENTITY/></DEF><MEMO/></ENTITY>"));
    // Set after loading, since loading replaces the document. Without a parent the attribute stays
    // empty.
    XML->DocumentElement().SetAttribute(QStringLiteral("packageid"), parent ? parent->ID : QString());
}

QString PPDomainModelItemEntity::GetCaption() {
    return CodeNameCaption(QStringLiteral("[新建实体]"));
}

bool PPDomainModelItemEntity::CanAddSubItem(PPDomainModelItemType type) {
    if (type != mitAttribute && type != mitDataSet && type != mitEdit)
        return false;
    return !GetReadOnly() && PPDomainModelItem::CanAddSubItem(type);
}

bool PPDomainModelItemEntity::GetReadOnly() {
    if (!Svr || !Svr->getIsVersioning())
        return false;
    // A new entity is unknown to the server and nobody else can hold it, so it stays editable.
    if (qv::trimStr(ID).isEmpty())
        return false;
    PCLoginSession* session = sessionOf(EnterpriseCode());
    // With no session the entity is read-only. For user 7, a holder of 7 gives false, while the -1
    // of an entity nobody holds gives true: under versioning it must be checked out before it can
    // be edited.
    return !session || session->getUserID() != QString::number(CheckOutUserID);
}

void PPDomainModelItemEntity::FreshView() {
    ShowXMLInPage();
    // A held entity shows its holder and the time after its caption, separated by slashes. The -1
    // for no holder fails the test.
    if (Node && CheckOutUserID > 0)
        Node->setText(0, GetCaption() + QLatin1Char('/') + CheckOutUserName + QLatin1Char('/') +
                             PCTools::DateTimeToString(CheckOutTime));
}

void PPDomainModelItemEntity::LoadDef() {
    if (ID.isEmpty())
        throw Exception(QStringLiteral("无法装载不存在的新建条目"));
    XML->LoadFromXML(PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->GetEntityDefInfo(ID));
    FreshView();
}

bool PPDomainModelItemEntity::Save() {
    if (!GetModified() || GetReadOnly())
        return false;
    const QString text = PageText();
    { const PCXML check(text); }
    QString id = ID;
    // The server returns the version of the stored definition. It is written to XML only after the
    // text is loaded, which would otherwise overwrite it.
    const QString version = PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->SetEntityDefInfo(id, text);
    const bool wasNew = ID.isEmpty();
    XML->LoadFromXML(text);
    XML->DocumentElement().SetAttribute(QStringLiteral("typecurver"), version);
    if (wasNew) {
        SetID(id);
        XML->DocumentElement().SetAttribute(QStringLiteral("entityid"), ID);
        // Opened only once the ID is in place, on the first save of a new entity. The rest of the
        // save waits until the dialog returns.
        OpenEntityMngr();
    }
    // The stored text is what the page shows: a new holder's reload asks nothing about it.
    SetPageModified(false);
    // Comes before FreshView, whose caption is built from the holder fields.
    FreshCheckInfo();
    FreshView();
    return true;
}

bool PPDomainModelItemEntity::SaveAll() {
    // If the base does not complete the save, neither the cache nor the upload hears of it.
    if (!PPDomainModelItem::SaveAll())
        return false;
    const QString code = qv::upTrim(RootAtt(QStringLiteral("ecode")));
    const QString enterprise = EnterpriseCode();
    PPEnterpriseServer& server = PPEnterpriseServer::of(enterprise);
    server.EntityDefUpdated(code, QString());
    if (Marketplace && Marketplace->hasSrp(enterprise)) {
        QString payload;
        // When the reload succeeds, the entity's code is enough as payload. Otherwise the payload
        // is the definition itself, wrapped in an ENTERPRISE element.
        if (Marketplace->reloadSrp(enterprise)) {
            payload = code;
        } else {
            const QString eri = PCTools::GetERIFromPart(enterprise, code, QString());
            PCXML doc(QStringLiteral("<ENTERPRISE/>"));
            PCXML::AddNode(doc.DocumentElement(), server.GetFacade()->getEntityDef(eri));
            payload = doc.GetXMLStringList()->Text();
        }
        Marketplace->HttpCallSrpUpdateMeta(enterprise, payload, false);
    }
    return true;
}

void PPDomainModelItemEntity::DeleteDef() {
    if (!ID.isEmpty())
        PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->DeleteEntityDef(ID);
}

void PPDomainModelItemEntity::OpenEntityMngr() {
    TPPFormEntityMngr wizard(nullptr, this);
    wizard.exec();
}

void PPDomainModelItemEntity::SetCheckOutUser(int userID, const QString& userName, double time) {
    // Compares the user only, so a new time or name for the same holder is not taken over.
    if (userID == CheckOutUserID)
        return;
    // The fields change before the prompt, so GetReadOnly already answers for the new holder
    // during the prompt, the reload and the refresh.
    CheckOutUserID = userID;
    CheckOutUserName = userName;
    CheckOutTime = time;
    // Edits in the pages of the entity and below are asked about before the server's text
    // replaces them; a Cancel keeps them, read-only as the new holder makes them.
    if (PromptForSaveAll() > 0) {
        LoadDefAll();
        return;
    }
    // Reached when the reload did not take place: the page keeps its text and only its read-only
    // state follows the new holder.
    if (Page())
        Page()->Memo1->setReadOnly(GetReadOnly());
}

void PPDomainModelItemEntity::ApplyCheckValue(const QString& value) {
    if (qv::trimStr(value).isEmpty()) {
        SetCheckOutUser(-1, QString(), now());
        return;
    }
    // For example, "7,ADMIN,2003-1-1" gives user 7, name ADMIN and that date. A value of just "7"
    // is accepted with an empty name and the time parsed from empty text.
    const PCStringList parts(value, QStringLiteral(","));
    bool ok = false;
    const int user = qv::trimStr(parts.Count() > 0 ? parts.Strings(0) : QString()).toInt(&ok);
    // Thrown before SetCheckOutUser, so the previous holder stays in place.
    if (!ok)
        throw Exception(QStringLiteral("错误的用户编号:") + (parts.Count() > 0 ? parts.Strings(0) : QString()));
    const double time = PCTools::StringToDateTime(parts.Count() > 2 ? parts.Strings(2) : QString());
    SetCheckOutUser(user, parts.Count() > 1 ? parts.Strings(1) : QString(), time);
}

void PPDomainModelItemEntity::CheckInOut(bool checkOut) {
    if (ID.isEmpty())
        return;
    PCValueList answer;
    PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->setCheckInfo(ID, checkOut, &answer);
    // The answer is keyed by the letter A and the ID, so entity 42 is found under A42. An empty
    // answer means that nobody holds it.
    ApplyCheckValue(answer.GetCount() > 0 ? answer.GetPropValue(QStringLiteral("A") + ID) : QString());
}

bool PPDomainModelItemEntity::FreshCheckInfo() {
    if (ID.isEmpty()) {
        // A new entity is not asked about on the server; the current user is entered as its
        // holder, or -1 without a session.
        PCLoginSession* session = sessionOf(EnterpriseCode());
        SetCheckOutUser(session ? session->getUserID().toInt() : -1, session ? session->getUserName() : QString(),
                        now());
    } else {
        PCValueList answer;
        PPEnterpriseServer::of(EnterpriseCode()).GetFacade()->getCheckInfo(ID, &answer);
        ApplyCheckValue(answer.GetCount() > 0 ? answer.GetPropValue(QStringLiteral("A") + ID) : QString());
    }
    return CheckOutUserID > 0;
}
