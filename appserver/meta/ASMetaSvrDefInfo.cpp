// Definition info of single actions and attributes: the envelope (root attributes from the row,
// DEF with the stored definition, MEMO, SUBITEM) the model designer reads, edits and sends back.
// Saves ask the check-out guard before they change a stored row and raise the owning entity's
// version, which is their answer.
#include "appserver/db/ASDBConnection.h"
#include "appserver/meta/ASMetaSvr.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

namespace {

[[noreturn]] void fail(const QString& message) {
    throw PCException(etError, QString(), QStringLiteral("ASMetaSvr"), message);
}

// The skeleton of a kind's envelope: DEF, MEMO and SUBITEM, empty.
QString skeleton(const char* kind) {
    const QString name = QLatin1String(kind);
    return QLatin1Char('<') + name + QStringLiteral("> <DEF> </DEF> <MEMO> </MEMO> <SUBITEM> </SUBITEM> </") + name +
           QLatin1Char('>');
}

// The row's columns as root attributes in the order given, DEF holding the stored definition's
// document element (nothing for a blank one), MEMO the memo text.
void fillEnvelope(PCXML& doc, const ASQuery& q, const QStringList& columns, const QString& def, const QString& memo) {
    const XMLNode root = doc.DocumentElement();
    for (const QString& column : columns)
        root.SetAttribute(column, q.AsString(column));
    PCXML::AddNode(root.FindNode(QStringLiteral("DEF")), def);
    root.FindNode(QStringLiteral("MEMO")).SetText(memo);
}

// What a Set reads of an envelope: the root, the content of DEF and of MEMO.
struct Envelope {
    explicit Envelope(const QString& text) : doc(text) {
        root = doc.DocumentElement();
        defNode = root.FindNode(QStringLiteral("DEF"));
        def = PCXML::GetContentOfNode(defNode);
        memo = PCXML::GetContentOfNode(root.FindNode(QStringLiteral("MEMO")));
    }
    QString att(const char* name) const { return root.Attributes(QLatin1String(name)); }
    PCVariant status() const {
        const QString s = att("estatus").trimmed();
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        return ok ? PCVariant(n) : (s.isEmpty() ? PCVariant::null() : PCVariant(s));
    }
    PCXML doc;
    XMLNode root;
    XMLNode defNode;
    QString def;
    QString memo;
};

} // namespace

QString ASMetaSvr::GetActionDefInfo(const QString& actionID) {
    ASQuery q(FDBConnection);
    q.SQL = QStringLiteral("select actionid, attributeid, ecode, createby, createtime, modifyby, modifytime, estatus, "
                           "ename, actiondef, actionmemo from s_action where actionid = ?");
    q.Params = {PCVariant(checkedID(actionID))};
    q.Open();
    if (q.Eof())
        fail(QStringLiteral("无此活动定义记录"));
    PCXML doc(skeleton("ACTION"));
    fillEnvelope(doc, q,
                 {QStringLiteral("actionid"), QStringLiteral("ecode"), QStringLiteral("createby"),
                  QStringLiteral("createtime"), QStringLiteral("modifyby"), QStringLiteral("modifytime"),
                  QStringLiteral("estatus"), QStringLiteral("ename")},
                 q.AsString(QStringLiteral("actiondef")), q.AsString(QStringLiteral("actionmemo")));
    return doc.documentText();
}

QString ASMetaSvr::GetAttDefInfo(const QString& attributeID) {
    const qint64 id = checkedID(attributeID);
    ASQuery q(FDBConnection);
    q.SQL = QStringLiteral("select attributeid, entityid, ecode, createby, createtime, modifyby, modifytime, estatus, "
                           "ename, attributedef, attributememo from s_attribute where attributeid = ?");
    q.Params = {PCVariant(id)};
    q.Open();
    if (q.Eof())
        fail(QStringLiteral("无此属性定义记录"));
    PCXML doc(skeleton("ATTRIBUTE"));
    fillEnvelope(doc, q,
                 {QStringLiteral("attributeid"), QStringLiteral("ecode"), QStringLiteral("createby"),
                  QStringLiteral("createtime"), QStringLiteral("modifyby"), QStringLiteral("modifytime"),
                  QStringLiteral("estatus"), QStringLiteral("ename")},
                 q.AsString(QStringLiteral("attributedef")), q.AsString(QStringLiteral("attributememo")));
    ASQuery actions(FDBConnection);
    actions.SQL = QStringLiteral("select actionid from s_action where attributeid = ?");
    actions.Params = {PCVariant(id)};
    actions.Open();
    const XMLNode items = doc.DocumentElement().FindNode(QStringLiteral("SUBITEM"));
    for (actions.First(); !actions.Eof(); actions.Next()) {
        const XMLNode item = items.AddChild(QStringLiteral("ITEM"));
        item.SetAttribute(QStringLiteral("ID"), actions.AsString(0));
        item.SetAttribute(QStringLiteral("TYPE"), QStringLiteral("3"));
    }
    return doc.documentText();
}

QString ASMetaSvr::SetActionDefInfo(const QString& attributeID, QString& actionID, const QString& def) {
    const Envelope in(def);
    XMLNode action;
    for (XMLNode c = in.defNode.isNull() ? XMLNode() : in.defNode.FirstChild(); !c.isNull(); c = c.NextSibling())
        if (c.IsElement() && c.NodeName() == QLatin1String("ACTION")) {
            action = c;
            break;
        }
    const bool right =
        !action.isNull() && qv::upTrim(action.Attributes(QStringLiteral("RIGHT"))) == QLatin1String("TRUE");
    const QString user = sessionUserName();
    const PCVariant now = PCVariant::dateTime(qv::toSerial(FDBConnection->GetNow()));
    const PCVariant rightValue = right ? PCVariant(QStringLiteral("1")) : PCVariant::null();
    const ASParams values = {PCVariant(checkedID(attributeID)),
                             in.att("ecode"),
                             in.status(),
                             in.att("ename"),
                             user,
                             now,
                             in.def,
                             in.memo,
                             rightValue};
    if (actionID.isEmpty()) {
        const QString id =
            newID(QStringLiteral("s_action"), QStringLiteral("actionid"), QStringLiteral("MODEL_ACTIONID"));
        FDBConnection->ExeSQL(QStringLiteral("insert into s_action (attributeid, ecode, estatus, ename, modifyby, "
                                             "modifytime, actiondef, actionmemo, actionright, actionid, createby, "
                                             "createtime) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                              values + ASParams{PCVariant(checkedID(id)), user, now});
        actionID = id;
    } else {
        if (!getActCanBeSaveByID(actionID))
            fail(QStringLiteral("活动不能被保存"));
        const int changed = FDBConnection->ExeSQL(
            QStringLiteral("update s_action set attributeid = ?, ecode = ?, estatus = ?, ename = ?, modifyby = ?, "
                           "modifytime = ?, actiondef = ?, actionmemo = ?, actionright = ? where actionid = ?"),
            values + ASParams{PCVariant(checkedID(actionID))});
        // A stored row is never made up under an ID the designer sent.
        if (changed == 0)
            fail(QStringLiteral("无此活动定义记录"));
    }
    const PCVariant id(checkedID(actionID));
    FDBConnection->ExeSQL(QStringLiteral("if not exists (select actionid from s_roleaction where actionid = ? and "
                                         "roleid = 1) insert into s_roleaction (actionid, roleid) values (?, 1)"),
                          {id, id});
    return UpdateEntityVersion(valueOf(QStringLiteral("select entityid from s_attribute where attributeid = ?"),
                                       {PCVariant(checkedID(attributeID))}));
}

QString ASMetaSvr::SetAttDefInfo(const QString& entityID, QString& attributeID, const QString& def) {
    const Envelope in(def);
    const QString user = sessionUserName();
    const PCVariant now = PCVariant::dateTime(qv::toSerial(FDBConnection->GetNow()));
    const ASParams values = {
        PCVariant(checkedID(entityID)), in.att("ecode"), in.status(), in.att("ename"), user, now, in.def, in.memo};
    if (attributeID.isEmpty()) {
        const QString id =
            newID(QStringLiteral("s_attribute"), QStringLiteral("attributeid"), QStringLiteral("MODEL_ATTID"));
        FDBConnection->ExeSQL(QStringLiteral("insert into s_attribute (entityid, ecode, estatus, ename, modifyby, "
                                             "modifytime, attributedef, attributememo, attributeid, createby, "
                                             "createtime) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                              values + ASParams{PCVariant(checkedID(id)), user, now});
        attributeID = id;
    } else {
        if (!getAttCanBeSaveByID(attributeID))
            fail(QStringLiteral("属性不能被保存"));
        const int changed = FDBConnection->ExeSQL(
            QStringLiteral("update s_attribute set entityid = ?, ecode = ?, estatus = ?, ename = ?, modifyby = ?, "
                           "modifytime = ?, attributedef = ?, attributememo = ? where attributeid = ?"),
            values + ASParams{PCVariant(checkedID(attributeID))});
        if (changed == 0)
            fail(QStringLiteral("无此属性定义记录"));
        if (qv::upTrim(in.att("ecode")) == QLatin1String("DATA")) {
            const QString note = updateTableInfoSQL(in.def, entityID);
            if (!note.trimmed().isEmpty())
                FDBConnection->ExeSQL(note);
        }
    }
    return UpdateEntityVersion(entityID);
}

void ASMetaSvr::DeleteActionDef(const QString& actionID) {
    const PCVariant id(checkedID(actionID));
    FDBConnection->ExeSQL(QStringLiteral("delete from s_roleaction where actionid = ?"), {id});
    FDBConnection->ExeSQL(QStringLiteral("delete from s_action where actionid = ?"), {id});
}

void ASMetaSvr::DeleteAttDef(const QString& attributeID) {
    const PCVariant id(checkedID(attributeID));
    if (valueOf(QStringLiteral("select count(*) from s_action where attributeid = ?"), {id}).toLongLong() > 0)
        fail(QStringLiteral("有活动属于属性,不能删除属性定义"));
    FDBConnection->ExeSQLInTran(QStringLiteral("delete from s_attribute where attributeid = ?"), {id});
}
