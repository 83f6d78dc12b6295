// Definition info of the model designer's tree items (the enterprise, packages, roles, entities,
// attributes and actions): the envelope (root attributes from the row, DEF with the stored
// definition, MEMO, SUBITEM listing the item's children) the designer reads, edits and sends back.
// Saves of entities, attributes and actions ask the check-out guard before they change a stored
// row and raise the owning entity's version, which is their answer.
#include "appserver/db/ASDBConnection.h"
#include "appserver/meta/ASMetaSvr.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

namespace {

// Marked noreturn so callers can use it as the last statement of a branch and rely on the code
// after it running only when the check passed.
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
    // Each name in columns must also be a column of the query, because it serves both as the field
    // to read and as the attribute to write.
    const XMLNode root = doc.DocumentElement();
    for (const QString& column : columns)
        root.SetAttribute(column, q.AsString(column));
    // The definition is inserted as markup and becomes child nodes of DEF, while the memo is set
    // as plain text.
    PCXML::AddNode(root.FindNode(QStringLiteral("DEF")), def);
    root.FindNode(QStringLiteral("MEMO")).SetText(memo);
}

// An ITEM naming a child of the given kind.
void addItem(const XMLNode& list, const QString& id, const char* kind) {
    // The TYPE values used by the callers are 0 for a package, 1 for an entity, 2, 8 or 9 for an
    // attribute, 3 for an action and 6 for a role. The same kind of child must get the same value
    // wherever it is listed.
    const XMLNode item = list.AddChild(QStringLiteral("ITEM"));
    item.SetAttribute(QStringLiteral("ID"), id);
    item.SetAttribute(QStringLiteral("TYPE"), QLatin1String(kind));
}

// One ITEM of the kind per row of the query, its ID the first column.
void addItems(ASDBConnection* connection, const XMLNode& list, const QString& sql, const ASParams& params,
              const char* kind) {
    // Items appear in the order the query returns them, so a caller that needs a stable order has
    // to put it in the statement. No rows simply leave the list as it was.
    ASQuery q(connection);
    q.SQL = sql;
    q.Params = params;
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        addItem(list, q.AsString(0), kind);
}

// What a Set reads of an envelope: the root, the content of DEF and of MEMO.
struct Envelope {
    // The counterpart of fillEnvelope: def receives what is inside DEF, without the DEF tags,
    // which is the form the definition columns store.
    explicit Envelope(const QString& text) : doc(text) {
        root = doc.DocumentElement();
        defNode = root.FindNode(QStringLiteral("DEF"));
        def = PCXML::GetContentOfNode(defNode);
        memo = PCXML::GetContentOfNode(root.FindNode(QStringLiteral("MEMO")));
    }
    QString att(const char* name) const { return root.Attributes(QLatin1String(name)); }
    // Binds a number where the text is one, so " 2 " becomes 2. A blank status is stored as null,
    // and other text is passed on unchanged as text.
    PCVariant status() const {
        const QString s = att("estatus").trimmed();
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        return ok ? PCVariant(n) : (s.isEmpty() ? PCVariant::null() : PCVariant(s));
    }
    // root and defNode are nodes of this document, so it is kept beside them for as long as the
    // envelope is used.
    PCXML doc;
    XMLNode root;
    XMLNode defNode;
    QString def;
    QString memo;
};

} // namespace

// Shared insert or update behind the Set methods: an empty id inserts a row under a new ID and
// hands that ID back through the parameter, any other id updates that row. values must follow the
// order of columns, and createdValues that of created, because everything is bound by position.
// The created columns are written on insert only, so an update leaves the creator and creation
// time alone.
void ASMetaSvr::writeModelRow(const ModelRow& row, QString& id, const QList<const char*>& columns,
                              const ASParams& values, const QList<const char*>& created,
                              const ASParams& createdValues) {
    // Table and column names become part of the statement text, so they must come from literals in
    // the code and not from an envelope.
    const QString table = QLatin1String(row.table);
    const QString idColumn = QLatin1String(row.idColumn);
    QStringList names;
    for (const char* column : columns)
        names << QLatin1String(column);
    if (id.isEmpty()) {
        const QString fresh = newID(table, idColumn, QLatin1String(row.counter));
        // The ID column goes between the ordinary and the created columns, and the parameter list
        // below is put together in the same order. Moving one without the other would bind values
        // to the wrong columns.
        names << idColumn;
        for (const char* column : created)
            names << QLatin1String(column);
        // One mark per name: a new package has 6 columns, its ID and 2 created columns, which
        // makes 9.
        const QStringList marks(names.size(), QStringLiteral("?"));
        dbConnection_->ExeSQL(QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                              values + ASParams{PCVariant(checkedID(fresh))} + createdValues);
        // Set only after the insert has returned, so an exception there leaves the caller's id
        // empty.
        id = fresh;
        return;
    }
    // The separator supplies " = ?" for all names but the last, and the template supplies that
    // one: ecode and ename become "ecode = ?, ename = ?". The ID is bound last, for the where
    // clause.
    const int changed = dbConnection_->ExeSQL(
        QStringLiteral("update %1 set %2 = ? where %3 = ?").arg(table, names.join(QStringLiteral(" = ?, ")), idColumn),
        values + ASParams{PCVariant(checkedID(id))});
    // A stored row is never made up under an ID the designer sent.
    if (changed == 0)
        fail(QString::fromUtf8(row.missing));
}

// The owning attribute's ID is selected but not put into the envelope. An action has no children,
// so SUBITEM stays empty.
QString ASMetaSvr::GetActionDefInfo(const QString& actionID) {
    ASQuery q(dbConnection_);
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

// As with actions, the owner's ID is read but not handed out, which is why SetAttDefInfo takes the
// entity as a separate argument.
QString ASMetaSvr::GetAttDefInfo(const QString& attributeID) {
    const qint64 id = checkedID(attributeID);
    ASQuery q(dbConnection_);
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
    // The children of an attribute are its actions, listed as type 3 and in no particular order.
    addItems(dbConnection_, doc.DocumentElement().FindNode(QStringLiteral("SUBITEM")),
             QStringLiteral("select actionid from s_action where attributeid = ?"), {PCVariant(id)}, "3");
    return doc.documentText();
}

// Stores the action, makes sure role 1 has it, and answers with the result of raising the version
// of the owning entity. For a new action actionID comes in empty and goes out filled.
QString ASMetaSvr::SetActionDefInfo(const QString& attributeID, QString& actionID, const QString& def) {
    const Envelope in(def);
    XMLNode action;
    // Takes the first ACTION element directly below DEF and passes over text and other elements.
    // Without a DEF node the loop starts on a null node and ends at once, and the action then
    // counts as having no RIGHT.
    for (XMLNode c = in.defNode.isNull() ? XMLNode() : in.defNode.FirstChild(); !c.isNull(); c = c.NextSibling())
        if (c.IsElement() && c.NodeName() == QLatin1String("ACTION")) {
            action = c;
            break;
        }
    const bool right =
        !action.isNull() && qv::upTrim(action.Attributes(QStringLiteral("RIGHT"))) == QLatin1String("TRUE");
    const QString user = sessionUserName();
    const PCVariant now = PCVariant::dateTime(qv::toSerial(dbConnection_->GetNow()));
    // The column holds either 1 or null; a RIGHT that is false or missing is stored as null, not
    // as 0.
    const PCVariant rightValue = right ? PCVariant(QStringLiteral("1")) : PCVariant::null();
    // Has to come before writeModelRow, which writes at once. A new action has no stored row to
    // look up, so the guard is skipped for it.
    if (!actionID.isEmpty() && !getActCanBeSaveByID(actionID))
        fail(QStringLiteral("活动不能被保存"));
    writeModelRow({"s_action", "actionid", "MODEL_ACTIONID", "无此活动定义记录"}, actionID,
                  {"attributeid", "ecode", "estatus", "ename", "modifyby", "modifytime", "actiondef", "actionmemo",
                   "actionright"},
                  {PCVariant(checkedID(attributeID)), in.att("ecode"), in.status(), in.att("ename"), user, now, in.def,
                   in.memo, rightValue},
                  {"createby", "createtime"}, {user, now});
    // Read only now because writeModelRow fills actionID for a new action; before that call it
    // could still be empty.
    const PCVariant id(checkedID(actionID));
    // The grant is inserted only if it is absent, so saving the same action again adds no second
    // row. The ID is bound twice, once for the test and once for the insert.
    dbConnection_->ExeSQL(QStringLiteral("if not exists (select actionid from s_roleaction where actionid = ? and "
                                         "roleid = 1) insert into s_roleaction (actionid, roleid) values (?, 1)"),
                          {id, id});
    // An update writes attributeid as well, so the entity is found through the argument, which is
    // the attribute the row now belongs to.
    return UpdateEntityVersion(valueOf(QStringLiteral("select entityid from s_attribute where attributeid = ?"),
                                       {PCVariant(checkedID(attributeID))}));
}

// Same course as for actions: guard, write, then raise the version of the entity. In addition, a
// stored attribute with the code DATA may run a statement derived from its definition.
QString ASMetaSvr::SetAttDefInfo(const QString& entityID, QString& attributeID, const QString& def) {
    const Envelope in(def);
    const QString user = sessionUserName();
    const PCVariant now = PCVariant::dateTime(qv::toSerial(dbConnection_->GetNow()));
    // Noted before the write, because writeModelRow fills attributeID for a new row and the test
    // further down would then take it for a stored one.
    const bool stored = !attributeID.isEmpty();
    if (stored && !getAttCanBeSaveByID(attributeID))
        fail(QStringLiteral("属性不能被保存"));
    writeModelRow(
        {"s_attribute", "attributeid", "MODEL_ATTID", "无此属性定义记录"}, attributeID,
        {"entityid", "ecode", "estatus", "ename", "modifyby", "modifytime", "attributedef", "attributememo"},
        {PCVariant(checkedID(entityID)), in.att("ecode"), in.status(), in.att("ename"), user, now, in.def, in.memo},
        {"createby", "createtime"}, {user, now});
    // updateTableInfoSQL works from the definition just saved and returns the text of a statement.
    // A blank text means there is nothing to run. A new DATA attribute does not pass through here.
    if (stored && qv::upTrim(in.att("ecode")) == QLatin1String("DATA")) {
        const QString note = updateTableInfoSQL(in.def, entityID);
        if (!note.trimmed().isEmpty())
            dbConnection_->ExeSQL(note);
    }
    return UpdateEntityVersion(entityID);
}

// The grants go first so that at no point a row in s_roleaction names an action that is already
// gone.
void ASMetaSvr::DeleteActionDef(const QString& actionID) {
    const PCVariant id(checkedID(actionID));
    dbConnection_->ExeSQL(QStringLiteral("delete from s_roleaction where actionid = ?"), {id});
    dbConnection_->ExeSQL(QStringLiteral("delete from s_action where actionid = ?"), {id});
}

// Refuses while actions still belong to the attribute instead of deleting them along with it, so
// the caller has to remove each action beforehand.
void ASMetaSvr::DeleteAttDef(const QString& attributeID) {
    const PCVariant id(checkedID(attributeID));
    if (valueOf(QStringLiteral("select count(*) from s_action where attributeid = ?"), {id}).toLongLong() > 0)
        fail(QStringLiteral("有活动属于属性,不能删除属性定义"));
    dbConnection_->ExeSQLInTran(QStringLiteral("delete from s_attribute where attributeid = ?"), {id});
}

// ---- entities, the enterprise, packages and roles ----

QString ASMetaSvr::GetEntityDefInfo(const QString& entityID) {
    const qint64 id = checkedID(entityID);
    ASQuery q(dbConnection_);
    // The outer join keeps an entity that has no package; an inner join would drop it and the call
    // would report it as missing. Its packagecode then has no value.
    q.SQL = QStringLiteral("select e.entityid, e.packageid, e.ecode, e.createby, e.createtime, e.modifyby, "
                           "e.modifytime, e.estatus, e.ename, e.entitydef, e.entitymemo, e.typecurver, "
                           "p.ecode as packagecode from s_entity e left outer join s_package p on "
                           "p.packageid = e.packageid where e.entityid = ?");
    q.Params = {PCVariant(id)};
    q.Open();
    if (q.Eof())
        fail(QStringLiteral("无此实体定义记录"));
    PCXML doc(skeleton("ENTITY"));
    fillEnvelope(doc, q,
                 {QStringLiteral("entityid"), QStringLiteral("packageid"), QStringLiteral("ecode"),
                  QStringLiteral("createby"), QStringLiteral("createtime"), QStringLiteral("modifyby"),
                  QStringLiteral("modifytime"), QStringLiteral("estatus"), QStringLiteral("ename"),
                  QStringLiteral("typecurver"), QStringLiteral("packagecode")},
                 q.AsString(QStringLiteral("entitydef")), q.AsString(QStringLiteral("entitymemo")));
    // Reads attributedef as well as the ID because the item type depends on it, which is why
    // addItems, with its one fixed kind, is not used here.
    ASQuery attributes(dbConnection_);
    attributes.SQL =
        QStringLiteral("select attributeid, attributedef from s_attribute where entityid = ? order by attributeid");
    attributes.Params = {PCVariant(id)};
    attributes.Open();
    const XMLNode items = doc.DocumentElement().FindNode(QStringLiteral("SUBITEM"));
    for (attributes.First(); !attributes.Eof(); attributes.Next()) {
        // The kind of the attribute's item follows the TYPE of its stored definition.
        const PCXML def(attributes.AsString(1));
        const QString type = qv::upTrim(def.DocumentElement().Attributes(QStringLiteral("TYPE")));
        // DS gives 8 and ED gives 9. Anything else, including a definition without a TYPE, gives
        // 2.
        const char* kind = type == QLatin1String("DS") ? "8" : type == QLatin1String("ED") ? "9" : "2";
        addItem(items, attributes.AsString(0), kind);
    }
    return doc.documentText();
}

// The enterprise is the s_entity row with ID 0. Only its code and name are passed on, and DEF and
// MEMO stay blank. Its children are the packages without a parent package; those further down are
// listed by GetPackageDefInfo.
QString ASMetaSvr::GetEnerpriseDefInfo() {
    ASQuery q(dbConnection_);
    q.SQL = QStringLiteral("select ecode, ename from s_entity where entityid = 0");
    q.Open();
    if (q.Eof())
        fail(QStringLiteral("无此实体定义记录"));
    PCXML doc(skeleton("ENTERPRISE"));
    const XMLNode root = doc.DocumentElement();
    root.SetAttribute(QStringLiteral("ecode"), q.AsString(QStringLiteral("ecode")));
    root.SetAttribute(QStringLiteral("ename"), q.AsString(QStringLiteral("ename")));
    addItems(dbConnection_, root.FindNode(QStringLiteral("SUBITEM")),
             QStringLiteral("select packageid from s_package where s_p_packageid is null order by packageid"), {}, "0");
    return doc.documentText();
}

// Stores the entity and answers with the result of raising its version. A stored entity must pass
// the guard first; a new one is inserted already checked out, so that its maker can save it again
// while versioning is on.
QString ASMetaSvr::SetEntityDefInfo(QString& entityID, const QString& def) {
    const Envelope in(def);
    const QString user = sessionUserName();
    const PCVariant now = PCVariant::dateTime(qv::toSerial(dbConnection_->GetNow()));
    // Must be taken before writeModelRow, which fills entityID, since the choice of created
    // columns below depends on it.
    const bool fresh = entityID.isEmpty();
    // Grows to four values for a new entity, in the order of the four created names passed below:
    // creator, creation time, holder, check-out time.
    ASParams created = {user, now};
    if (fresh) {
        // A new entity starts checked out to the user who made it.
        created << PCVariant(checkedID(sessionUserID())) << now;
    } else if (!getEntityCanBeSaveByID(entityID)) {
        fail(QStringLiteral("实体不能被保存"));
    }
    // The check-out columns are among the created ones only, so saving a stored entity neither
    // releases it nor changes its holder.
    writeModelRow(
        {"s_entity", "entityid", "MODEL_ENTITYID", "无此实体定义记录"}, entityID,
        {"packageid", "ecode", "estatus", "ename", "modifyby", "modifytime", "entitydef", "entitymemo"},
        {optionalID(in.att("packageid")), in.att("ecode"), in.status(), in.att("ename"), user, now, in.def, in.memo},
        fresh ? QList<const char*>{"createby", "createtime", "checkoutby", "checkouttime"} : QList<const char*>{},
        fresh ? created : ASParams{});
    return UpdateEntityVersion(entityID);
}

// Works like DeleteAttDef one level up: an entity with even one attribute left is refused, so the
// tree has to be taken down from the bottom.
void ASMetaSvr::DeleteEntityDef(const QString& entityID) {
    const PCVariant id(checkedID(entityID));
    if (valueOf(QStringLiteral("select count(*) from s_attribute where entityid = ?"), {id}).toLongLong() > 0)
        fail(QStringLiteral("有属性属于实体,不能删除实体定义"));
    dbConnection_->ExeSQLInTran(QStringLiteral("delete from s_entity where entityid = ?"), {id});
}

QString ASMetaSvr::GetPackageDefInfo(const QString& packageID) {
    // An empty ID reads the package row without ID; such a row lists nothing below it.
    const bool none = packageID.trimmed().isEmpty();
    const PCVariant id = none ? PCVariant::null() : PCVariant(checkedID(packageID));
    ASQuery q(dbConnection_);
    // An equals test against null matches no row in SQL, so the row without an ID needs "is null"
    // and then has no parameter to bind.
    q.SQL = QStringLiteral("select packageid, s_p_packageid, ecode, ename, createby, createtime, modifyby, "
                           "modifytime, estatus from s_package where ") +
            (none ? QStringLiteral("packageid is null") : QStringLiteral("packageid = ?"));
    if (!none)
        q.Params = {id};
    q.Open();
    if (q.Eof())
        fail(QStringLiteral("无此实体定义记录"));
    PCXML doc(skeleton("PACKAGE"));
    // No definition or memo is selected for a package, so empty texts are passed and those two
    // nodes carry no content.
    fillEnvelope(doc, q,
                 {QStringLiteral("packageid"), QStringLiteral("s_p_packageid"), QStringLiteral("ecode"),
                  QStringLiteral("createby"), QStringLiteral("createtime"), QStringLiteral("modifyby"),
                  QStringLiteral("modifytime"), QStringLiteral("estatus"), QStringLiteral("ename")},
                 QString(), QString());
    // Children come in three groups, packages, then entities, then roles, each ordered by ID. The
    // group's type tells the reader which table an ID belongs to, as the same number may occur in
    // more than one.
    if (!none) {
        const XMLNode items = doc.DocumentElement().FindNode(QStringLiteral("SUBITEM"));
        addItems(dbConnection_, items,
                 QStringLiteral("select packageid from s_package where s_p_packageid = ? order by packageid"), {id},
                 "0");
        addItems(dbConnection_, items,
                 QStringLiteral("select entityid from s_entity where packageid = ? order by entityid"), {id}, "1");
        addItems(dbConnection_, items, QStringLiteral("select roleid from s_role where packageid = ? order by roleid"),
                 {id}, "6");
    }
    return doc.documentText();
}

// Only the root attributes of the envelope are stored; DEF and MEMO are not written. A new package
// gets its ID back through packageID, and unlike an entity save there is no version to return.
void ASMetaSvr::SetPackageDefInfo(QString& packageID, const QString& def) {
    const Envelope in(def);
    const QString user = sessionUserName();
    const PCVariant now = PCVariant::dateTime(qv::toSerial(dbConnection_->GetNow()));
    writeModelRow({"s_package", "packageid", "MODEL_PACKAGEID", "无此实体定义记录"}, packageID,
                  {"ecode", "s_p_packageid", "estatus", "ename", "modifyby", "modifytime"},
                  {in.att("ecode"), optionalID(in.att("s_p_packageid")), in.status(), in.att("ename"), user, now},
                  {"createby", "createtime"}, {user, now});
}

// Refuses while anything still names the package as its owner or parent.
void ASMetaSvr::DeletePackageDef(const QString& packageID) {
    const PCVariant id(checkedID(packageID));
    // Each statement takes the package ID as its single parameter, so a further kind of content
    // can be guarded by adding a pair here.
    const std::pair<const char*, const char*> holders[] = {
        {"select count(*) from s_entity where packageid = ?", "有实体属于包,不能删除包定义"},
        {"select count(*) from s_package where s_p_packageid = ?", "有包属于包,不能删除包定义"},
        {"select count(*) from s_role where packageid = ?", "有角色属于包,不能删除包定义"},
    };
    // The first count above 0 decides the message: a package holding both an entity and a role is
    // refused because of the entity.
    for (const auto& [sql, message] : holders)
        if (valueOf(QLatin1String(sql), {id}).toLongLong() > 0)
            fail(QString::fromUtf8(message));
    dbConnection_->ExeSQLInTran(QStringLiteral("delete from s_package where packageid = ?"), {id});
}

// Reads the role and its grants. The grants go into RIGHT and SUBITEM stays empty, as a role has
// no children in the tree.
QString ASMetaSvr::GetRoleDefInfo(const QString& roleID) {
    const PCVariant id(checkedID(roleID));
    ASQuery q(dbConnection_);
    q.SQL = QStringLiteral("select roleid, packageid, ecode, createby, createtime, modifyby, modifytime, estatus, "
                           "ename from s_role where roleid = ?");
    q.Params = {id};
    q.Open();
    if (q.Eof())
        fail(QStringLiteral("无此实体定义记录"));
    // Has its own text because skeleton has no RIGHT node, and the grants below need one to be
    // added to.
    PCXML doc(QStringLiteral("<ROLE> <DEF> </DEF><RIGHT></RIGHT> <MEMO> </MEMO> <SUBITEM> </SUBITEM> </ROLE>"));
    fillEnvelope(doc, q,
                 {QStringLiteral("roleid"), QStringLiteral("packageid"), QStringLiteral("ecode"),
                  QStringLiteral("createby"), QStringLiteral("createtime"), QStringLiteral("modifyby"),
                  QStringLiteral("modifytime"), QStringLiteral("estatus"), QStringLiteral("ename")},
                 QString(), QString());
    ASQuery grants(dbConnection_);
    grants.SQL = QStringLiteral("select actionid from s_roleaction where roleid = ? order by actionid");
    grants.Params = {id};
    grants.Open();
    const XMLNode right = doc.DocumentElement().FindNode(QStringLiteral("RIGHT"));
    // Writes the same ITEM and ACTIONID form that SetRoleDefInfo reads, so an envelope sent back
    // unchanged keeps the role's grants.
    for (grants.First(); !grants.Eof(); grants.Next())
        right.AddChild(QStringLiteral("ITEM")).SetAttribute(QStringLiteral("ACTIONID"), grants.AsString(0));
    return doc.documentText();
}

// Writes the role row first, since a new role needs its ID before any grant can refer to it, and
// then rebuilds the grants.
void ASMetaSvr::SetRoleDefInfo(QString& roleID, const QString& def) {
    const Envelope in(def);
    // The audit columns are the server's own record of who changed the role and when, whatever
    // the posted definition says.
    const QString user = sessionUserName();
    const PCVariant now = PCVariant::dateTime(qv::toSerial(dbConnection_->GetNow()));
    // Works on a copy so that the caller's roleID changes only once the row and all grants have
    // been written; an exception on the way leaves it as it was.
    QString id = roleID;
    writeModelRow({"s_role", "roleid", "MODEL_ROLEID", "无此实体定义记录"}, id,
                  {"packageid", "ecode", "estatus", "ename", "modifyby", "modifytime"},
                  {optionalID(in.att("packageid")), in.att("ecode"), in.status(), in.att("ename"), user, now},
                  {"createby", "createtime"}, {user, now});
    // The grants are replaced by what RIGHT lists.
    const PCVariant key(checkedID(id));
    // Because all old grants go first, RIGHT must carry the full list and not just the changes. If
    // the role had actions 4 and 5 and RIGHT names 5 and 9, it ends with 5 and 9; a missing or
    // empty RIGHT leaves it with none.
    dbConnection_->ExeSQL(QStringLiteral("delete from s_roleaction where roleid = ?"), {key});
    const XMLNode right = in.root.FindNode(QStringLiteral("RIGHT"));
    for (XMLNode c = right.isNull() ? XMLNode() : right.FirstChild(); !c.isNull(); c = c.NextSibling()) {
        // Text between the items and elements of other names are passed over, so only an ITEM
        // without an ACTIONID counts as an error.
        if (!c.IsElement() || qv::upTrim(c.NodeName()) != QLatin1String("ITEM"))
            continue;
        const QString action = c.Attributes(QStringLiteral("ACTIONID"));
        if (action.trimmed().isEmpty())
            fail(QStringLiteral("角色权限定义错误"));
        dbConnection_->ExeSQL(QStringLiteral("insert into s_roleaction (roleid, actionid) values (?, ?)"),
                              {key, PCVariant(checkedID(action))});
    }
    roleID = id;
}

// Removes the grants before the role itself, so none is left pointing to a role that no longer
// exists. Unlike a package or an entity, a role that is still in use this way is not refused.
void ASMetaSvr::DeleteRoleDef(const QString& roleID) {
    const PCVariant id(checkedID(roleID));
    dbConnection_->ExeSQL(QStringLiteral("delete from s_roleaction where roleid = ?"), {id});
    dbConnection_->ExeSQL(QStringLiteral("delete from s_role where roleid = ?"), {id});
}
