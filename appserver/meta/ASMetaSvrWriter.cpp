// Storing whole entity definitions of the designer form into s_entity, s_attribute, s_action
// and s_roleaction, the version raise that clients' caches notice, and the deletions of
// attributes and actions with what hangs on them. Everything runs in the batch's transaction:
// nothing is caught here, so a failure leaves no partial definition behind.
#include "appserver/base/ASBatchContext.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASIDList.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "appserver/meta/ASMetaSvr.h"
#include "appserver/sn/ASSNSvr.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

namespace {

bool isNamed(const XMLNode& node, const char* name) {
    return node.IsElement() && node.NodeName().trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The element children of the node with that name (compared trimmed, without case).
QList<XMLNode> childrenNamed(const XMLNode& node, const char* name) {
    // A null node gives an empty list, so calls can be nested, as in
    // childrenNamed(firstNamed(root, "ATTRIBUTES"), "ATTRIBUTE"), without testing whether the
    // container exists.
    QList<XMLNode> out;
    if (node.isNull())
        return out;
    for (XMLNode c = node.FirstChild(); !c.isNull(); c = c.NextSibling())
        if (isNamed(c, name))
            out.append(c);
    return out;
}

XMLNode firstNamed(const XMLNode& node, const char* name) {
    const QList<XMLNode> all = childrenNamed(node, name);
    return all.isEmpty() ? XMLNode() : all.first();
}

// Makes a literal for a statement that is passed on as finished text without parameters: it's
// becomes 'it''s'.
QString quoted(const QString& text) {
    QString q = text;
    return QLatin1Char('\'') + q.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// An empty text that is written as such: a null one would be bound as NULL.
QString emptyText() {
    return QStringLiteral("");
}

// Text that is not a whole number turns into 0 here without an error, so this suits ids read from
// the database or just drawn. Ids handed in by a caller go through checkedID instead.
PCVariant idValue(const QString& id) {
    return PCVariant(id.trimmed().toLongLong());
}

// A status of the text: none for a blank one (the column is a number).
PCVariant statusValue(const QString& text) {
    // " 3 " is bound as the number 3 and a blank as NULL. Other text is bound unchanged, which
    // leaves its conversion to the database.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (ok)
        return PCVariant(n);
    return text.trimmed().isEmpty() ? PCVariant::null() : PCVariant(text);
}

} // namespace

// Without a session the result is a null text, which is bound as NULL, not as an empty name.
QString ASMetaSvr::sessionUserName() const {
    const PCLoginSession* session = batchSession().get();
    return session ? session->getUserName() : QString();
}

QString ASMetaSvr::sessionUserID() const {
    const PCLoginSession* session = batchSession().get();
    return session ? session->getUserID() : QString();
}

// Without an enterprise or a cache this does nothing. Callers run it after their statements, so
// that the cache is not told of a version before it has been written.
void ASMetaSvr::entityDefUpdated(const QString& entityCode, const QString& version) {
    ASEnterprise* enterprise = GetEnterprise();
    if (ASEnterpriseCache* cache = enterprise ? enterprise->getCache() : nullptr)
        cache->EntityDefUpdated(entityCode, version);
}

QString ASMetaSvr::newID(const QString& table, const QString& column, const QString& counter) {
    ASSNSvr numbers(dbConnection_, FERI);
    return numbers.GetCurSNField(table, column, QVFieldType::Integer, counter);
}

qint64 ASMetaSvr::checkedID(const QString& id) {
    return ASIDList::wholeNumber(id);
}

// A blank id means no value and becomes NULL, not 0.
PCVariant ASMetaSvr::optionalID(const QString& id) {
    return id.trimmed().isEmpty() ? PCVariant::null() : PCVariant(checkedID(id));
}

// Turns "12~ ~7" into "12,7". Blank items are dropped and the others go through a number and back,
// because the result is placed in statement text and not bound. An empty result must be caught by
// the caller, since "in ()" is not valid SQL.
QString ASMetaSvr::checkedIDList(const QString& ids) {
    QStringList items;
    for (const QString& item : ids.split(QLatin1Char('~'))) {
        if (item.trimmed().isEmpty())
            continue;
        items << QString::number(checkedID(item));
    }
    return items.join(QLatin1Char(','));
}

// The first column of the first row. No row reads as empty text, which SetEntityDef takes as the
// sign that it has to insert.
QString ASMetaSvr::valueOf(const QString& sql, const ASParams& params) {
    ASQuery q(dbConnection_);
    q.SQL = sql;
    q.Params = params;
    q.Open();
    return q.Eof() ? QString() : q.AsString(0);
}

// Only builds the statement; the caller runs it. With MAINTABLE "t_order" and a matching TABLE
// whose IDCOL is "orderid", tranmemo becomes "t_order.orderid". The result is empty when TABLES,
// the main table or its IDCOL is missing.
QString ASMetaSvr::updateTableInfoSQL(const QString& def, const QString& entityID) {
    PCXML doc(def);
    const XMLNode tables = doc.DocumentElement().FindNode(QStringLiteral("TABLES"));
    if (tables.isNull())
        return QString();
    const QString mainTable = tables.Attributes(QStringLiteral("MAINTABLE")).trimmed();
    QString idCol;
    for (XMLNode c = tables.FirstChild(); !c.isNull(); c = c.NextSibling()) {
        // The element name must be exactly TABLE, while the CODE is compared trimmed and without
        // case. The first match ends the search even if its IDCOL is blank.
        if (c.IsElement() && c.NodeName() == QLatin1String("TABLE") &&
            qv::upTrim(c.Attributes(QStringLiteral("CODE"))) == mainTable.toUpper()) {
            idCol = c.Attributes(QStringLiteral("IDCOL")).trimmed();
            break;
        }
    }
    // The test on mainTable is needed as well as the one on idCol: a blank MAINTABLE would match a
    // TABLE without CODE in the loop above.
    if (mainTable.isEmpty() || idCol.isEmpty())
        return QString();
    return QStringLiteral("update s_entity set tranmemo = ") + quoted(mainTable + QLatin1Char('.') + idCol) +
           QStringLiteral(" where entityid = ") + quoted(entityID.trimmed());
}

// Works from the top down, because each level needs the id of the one above: the entity, then its
// attributes, then the actions of each. Rows are matched by code and updated or inserted, their
// ids are collected, and stored rows that were not collected are deleted afterwards.
void ASMetaSvr::SetEntityDef(const QString& eri, const QString& def) {
    QString model, entityCode, attCode;
    PCTools::GetPartOfERI(qv::upTrim(eri), model, entityCode, attCode);
    PCXML doc(def);
    const XMLNode root = doc.DocumentElement();
    const QString version = root.Attributes(QStringLiteral("typecurver"));
    const QString packageCode = root.Attributes(QStringLiteral("packagecode"));
    QString packageID;
    // An absent or unknown package code leaves the id blank, and the insert then uses package 1.
    // The update of an existing entity does not touch packageid.
    if (!packageCode.isEmpty())
        packageID = valueOf(QStringLiteral("select packageid from s_package where ecode = ?"), {packageCode});
    // The row is looked up by the entity code of the ERI, while the insert stores the root's ecode
    // attribute. The two must agree, or the next save would not find the row it has to update.
    QString entityID = valueOf(QStringLiteral("select entityid from s_entity where ecode = ?"), {entityCode}).trimmed();

    const QString user = sessionUserName();
    const QDateTime now = dbConnection_->GetNow();
    // Both stamps come from the one time read above, so all rows of a save carry the same moment.
    // The creation time is bound as a date value, the modification time as formatted text.
    const PCVariant created = PCVariant::dateTime(qv::toSerial(now));
    const QString modified = qv::formatSerial(qv::toSerial(now));
    const QString entityDef = PCXML::GetContentOfNode(root.FindNode(QStringLiteral("DEF")));
    const QString entityMemo = PCXML::GetContentOfNode(root.FindNode(QStringLiteral("MEMO")));
    if (entityID.isEmpty()) {
        entityID = newID(QStringLiteral("s_entity"), QStringLiteral("entityid"), QStringLiteral("MODEL_ENTITYID"));
        dbConnection_->ExeSQL(
            QStringLiteral("insert into s_entity (entityid, packageid, ecode, createby, createtime, modifyby, "
                           "modifytime, estatus, ename, entitydef, entitymemo, typecurver) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {idValue(entityID), idValue(packageID.trimmed().isEmpty() ? QStringLiteral("1") : packageID),
             root.Attributes(QStringLiteral("ecode")), user, created, user, modified,
             statusValue(root.Attributes(QStringLiteral("estatus"))), root.Attributes(QStringLiteral("ename")),
             entityDef, entityMemo, version});
    } else {
        // Code, package and the creation columns are not in the list, so an existing entity keeps
        // them.
        dbConnection_->ExeSQL(
            QStringLiteral("update s_entity set modifyby = ?, modifytime = ?, estatus = ?, ename = ?, "
                           "entitydef = ?, entitymemo = ?, typecurver = ? where entityid = ?"),
            {user, modified, statusValue(root.Attributes(QStringLiteral("estatus"))),
             root.Attributes(QStringLiteral("ename")), entityDef, entityMemo, version, idValue(entityID)});
    }

    QStringList keptAttributes;
    for (const XMLNode& att : childrenNamed(firstNamed(root, "ATTRIBUTES"), "ATTRIBUTE")) {
        const QString code = att.Attributes(QStringLiteral("CODE"));
        // The code is looked up within this entity only; an attribute of the same code in another
        // entity is a different row.
        QString attID = valueOf(QStringLiteral("select attributeid from s_attribute where entityid = ? and ecode = ?"),
                                {idValue(entityID), code})
                            .trimmed();
        const QString attDef = PCXML::GetXMLOfNode(att, QStringLiteral("MEMO~ACTIONS"));
        const QString attMemo = PCXML::GetContentOfNode(firstNamed(att, "MEMO"));
        // The order of these values is the order of the first eight placeholders in both
        // statements below. The insert then appends id, code and creation data, the update only
        // the id for its where clause. A column moved in one statement must be moved in the other
        // and here too.
        const ASParams values = {user,
                                 modified,
                                 statusValue(att.Attributes(QStringLiteral("estatus"))),
                                 att.Attributes(QStringLiteral("NAME")),
                                 attDef,
                                 attMemo,
                                 att.Attributes(QStringLiteral("typecurver")),
                                 idValue(entityID)};
        if (attID.isEmpty()) {
            attID = newID(QStringLiteral("s_attribute"), QStringLiteral("attributeid"), QStringLiteral("MODEL_ATTID"));
            dbConnection_->ExeSQL(
                QStringLiteral("insert into s_attribute (modifyby, modifytime, estatus, ename, "
                               "attributedef, attributememo, typecurver, entityid, attributeid, "
                               "ecode, createby, createtime) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                values + ASParams{idValue(attID), code, user, created});
        } else {
            dbConnection_->ExeSQL(QStringLiteral("update s_attribute set modifyby = ?, modifytime = ?, estatus = ?, "
                                                 "ename = ?, attributedef = ?, attributememo = ?, typecurver = ?, "
                                                 "entityid = ? where attributeid = ?"),
                                  values + ASParams{idValue(attID)});
        }
        // Only the DATA attribute feeds the entity's tranmemo. The s_entity row exists by now in
        // either case, since it was written before the loop.
        if (qv::upTrim(code) == QLatin1String("DATA")) {
            const QString note = updateTableInfoSQL(attDef, entityID);
            if (!note.trimmed().isEmpty())
                dbConnection_->ExeSQL(note);
        }
        // New ids are collected as well as found ones: the clean-up at the end deletes whatever is
        // not listed, including a row inserted a moment ago.
        keptAttributes << attID;

        // One list per attribute: an attribute that lists no action loses none of its actions.
        QStringList keptActions;
        for (const XMLNode& action : childrenNamed(firstNamed(att, "ACTIONS"), "ACTION")) {
            const QString actionCode = action.Attributes(QStringLiteral("CODE"));
            const bool right = qv::upTrim(action.Attributes(QStringLiteral("RIGHT"))) == QLatin1String("TRUE");
            QString actionID =
                valueOf(QStringLiteral("select actionid from s_action where attributeid = ? and ecode = ?"),
                        {idValue(attID), actionCode})
                    .trimmed();
            // Arranged like the attribute's values: seven shared placeholders first, then what the
            // insert or the update appends. The right is stored as "1" or as an empty text, not as
            // NULL.
            const ASParams actionValues = {user,
                                           modified,
                                           statusValue(action.Attributes(QStringLiteral("STATUS"))),
                                           action.Attributes(QStringLiteral("NAME")),
                                           PCXML::GetXMLOfNode(action, QStringLiteral("MEMO")),
                                           PCXML::GetContentOfNode(firstNamed(action, "MEMO")),
                                           right ? QStringLiteral("1") : emptyText()};
            if (actionID.isEmpty()) {
                actionID =
                    newID(QStringLiteral("s_action"), QStringLiteral("actionid"), QStringLiteral("MODEL_ACTIONID"));
                dbConnection_->ExeSQL(QStringLiteral("insert into s_action (modifyby, modifytime, estatus, ename, "
                                                     "actiondef, actionmemo, actionright, actionid, attributeid, "
                                                     "ecode, createby, createtime) "
                                                     "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                      actionValues +
                                          ASParams{idValue(actionID), idValue(attID), actionCode, user, created});
            } else {
                dbConnection_->ExeSQL(QStringLiteral("update s_action set modifyby = ?, modifytime = ?, estatus = ?, "
                                                     "ename = ?, actiondef = ?, actionmemo = ?, actionright = ? "
                                                     "where actionid = ?"),
                                      actionValues + ASParams{idValue(actionID)});
            }
            keptActions << actionID;
            // The action is granted to role 1 unless it already is, so saving again adds no second
            // row. A RIGHT other than TRUE only skips this step; rows already in s_roleaction
            // stay.
            if (right)
                dbConnection_->ExeSQL(
                    QStringLiteral("if not exists (select actionid from s_roleaction where actionid = ? "
                                   "and roleid = 1) insert into s_roleaction (actionid, roleid) "
                                   "values (?, 1)"),
                    {idValue(actionID), idValue(actionID)});
        }
        // With keep set, the list names what survives: of the stored actions 5, 6 and 7 the list
        // "5~7" removes 6. The test for an empty list is essential, because rowsToDelete would
        // then select all actions of the attribute.
        if (!keptActions.isEmpty())
            DeleteEntireAction(keptActions.join(QLatin1Char('~')), true, attID);
    }
    // The same guard one level up: a posted entity without any attributes keeps those it has,
    // instead of losing them all.
    if (!keptAttributes.isEmpty())
        DeleteEntireAttribute(keptAttributes.join(QLatin1Char('~')), true, entityID);
    entityDefUpdated(entityCode, version);
}

// Without keep the given ids are the result and parentID is not read. With keep they are the
// exceptions: if parent 9 has the rows 11, 12 and 13, the ids "11~13" give "12", and no ids at all
// give "11,12,13" in whatever order the query returns them.
QString ASMetaSvr::rowsToDelete(const QString& ids, bool keep, const QString& table, const QString& idColumn,
                                const QString& parentColumn, const QString& parentID) {
    const QString list = checkedIDList(ids);
    if (!keep)
        return list;
    // The parent's other rows: those the list does not keep.
    ASQuery q(dbConnection_);
    // Table and column names become part of the statement text, so they must be constants of the
    // code, as in the calls below. The parent id is bound, and the list has already been rebuilt
    // from numbers.
    q.SQL =
        QStringLiteral("select ") + idColumn + QStringLiteral(" from ") + table + QStringLiteral(" where ") +
        parentColumn + QStringLiteral(" = ?") +
        (list.isEmpty() ? QString()
                        : QStringLiteral(" and ") + idColumn + QStringLiteral(" not in (") + list + QLatin1Char(')'));
    q.Params = {PCVariant(checkedID(parentID))};
    q.Open();
    QStringList others;
    for (q.First(); !q.Eof(); q.Next())
        others << QString::number(checkedID(q.AsString(0)));
    return others.join(QLatin1Char(','));
}

void ASMetaSvr::DeleteEntireAttribute(const QString& ids, bool keep, const QString& entityID) {
    const QString list = rowsToDelete(ids, keep, QStringLiteral("s_attribute"), QStringLiteral("attributeid"),
                                      QStringLiteral("entityid"), entityID);
    // Nothing to delete, for instance when the list keeps all rows of the entity; the statements
    // below would otherwise contain "in ()".
    if (list.isEmpty())
        return;
    // The order matters: s_roleaction is found through s_action, so it has to be emptied while the
    // actions still exist, and the attributes go last. The single arg call fills all three places
    // of %1 with the same list.
    dbConnection_->ExeSQL(
        QStringLiteral("delete from s_roleaction where actionid in (select actionid from s_action where attributeid in "
                       "(%1));\ndelete from s_action where attributeid in (%1);\n"
                       "delete from s_attribute where attributeid in (%1)")
            .arg(list));
}

// The list already holds action ids, so the role rows are deleted directly by them, before the
// actions they refer to. The attribute id counts only when keep is set.
void ASMetaSvr::DeleteEntireAction(const QString& ids, bool keep, const QString& attributeID) {
    const QString list = rowsToDelete(ids, keep, QStringLiteral("s_action"), QStringLiteral("actionid"),
                                      QStringLiteral("attributeid"), attributeID);
    if (list.isEmpty())
        return;
    dbConnection_->ExeSQL(QStringLiteral("delete from s_roleaction where actionid in (%1);\n"
                                         "delete from s_action where actionid in (%1)")
                              .arg(list));
}

void ASMetaSvr::DeleteEntireEntity(const QString& ids, bool keep) {
    Q_UNUSED(ids);
    Q_UNUSED(keep);
}

// Raises the version by one, stores it with user and time and returns it. An entity that does not
// exist ends in an exception before anything is written.
QString ASMetaSvr::UpdateEntityVersion(const QString& entityID) {
    const qint64 id = checkedID(entityID);
    ASQuery q(dbConnection_);
    q.SQL = QStringLiteral("select ecode, typecurver from s_entity where entityid = ?");
    q.Params = {PCVariant(id)};
    q.Open();
    if (q.Eof())
        throw PCException(etError, QString(), QStringLiteral("ASMetaSvr"),
                          QStringLiteral("实体不存在,无法更新实体版本"));
    const QString code = q.AsString(QStringLiteral("ecode"));
    const QString current = q.AsString(QStringLiteral("typecurver"));
    // The version given to an entity that has none yet.
    QString version = QStringLiteral("6.1");
    if (!current.isEmpty()) {
        // The first part is always written as 6; only the last part counts.
        const QString last = current.split(QLatin1Char('.')).last();
        // Examples: "6.9" becomes "6.10", since the last part is a whole number and not a decimal
        // digit, and "5.2.7" becomes "6.8". A last part that is not a number, as in "6.x", throws
        // and leaves the row unchanged.
        bool ok = false;
        const qint64 n = last.trimmed().toLongLong(&ok);
        if (!ok)
            throw VariantConversionError(QStringLiteral("'%1' 不是有效的整数").arg(last));
        version = QStringLiteral("6.") + QString::number(n + 1);
    }
    // Both statements go out in one call and share one parameter list, which is why the id is
    // passed twice. The second removes report instances of all the entity's attributes whose
    // content is 'F'.
    dbConnection_->ExeSQL(QStringLiteral("update s_entity set typecurver = ?, modifyby = ?, modifytime = ? "
                                         "where entityid = ?;\n"
                                         "delete from s_reportinstance where attributeid in (select attributeid from "
                                         "s_attribute where entityid = ?) and reportinstancecontent = 'F'"),
                          {version, sessionUserName(), dbConnection_->GetNowStr(), PCVariant(id), PCVariant(id)});
    // Told after the update, with the code read from the row, as only the id was passed in.
    entityDefUpdated(code, version);
    return version;
}
