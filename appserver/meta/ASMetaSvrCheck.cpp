// Check-out of entities (s_entity.checkoutby and checkouttime) and the guards the
// single-definition saves ask: while the VERSIONING switch of ".MODEL.MODEL" is on, only the
// user who holds an entity may change its stored definitions.
#include "appserver/base/ASBatchContext.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/meta/ASMetaSvr.h"
#include "core/base/PCValueList.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/QVDateTime.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

namespace {

// Both the switch lookup and the exemption in getAttCanBeSaveByID use this key, so the attribute
// they exempt is the one that holds the switch.
const QString kModelERI = QStringLiteral(".MODEL.MODEL");

} // namespace

// The default applies only when the setting yields no value at all.
QString ASMetaSvr::getMaintenanceCode() {
    return QVSettings::read(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("MAINTENANCECODE"))
        .value_or(QStringLiteral("madmin"));
}

// Both sides go through upTrim so they are compared in the same form. An empty code matches
// nobody; without that test it would equal the empty user code that setCheckInfo passes when there
// is no session.
bool ASMetaSvr::isMaintenanceUser(const QString& userCode) {
    const QString code = qv::upTrim(getMaintenanceCode());
    return !code.isEmpty() && qv::upTrim(userCode) == code;
}

// Leaves one value per held entity in info: entity 12 held by user 7 gives the name A12 and the
// value "7,ename,time". The inner join on checkoutby drops entities nobody holds, since null
// matches no employee. With an empty list the filter is left out and all held entities are
// reported.
void ASMetaSvr::getCheckInfo(const QString& entityIDs, PCValueList& info) {
    info.Clear();
    // The list becomes part of the statement text instead of a bound parameter, so it has to come
    // from checkedIDList and not straight from the argument.
    const QString list = checkedIDList(entityIDs);
    ASQuery q(dbConnection_);
    q.SQL = QStringLiteral("select e.entityid, p.ename, e.checkouttime, e.checkoutby from s_entity e "
                           "inner join s_employee p on p.employeeid = e.checkoutby") +
            (list.isEmpty() ? QString() : QStringLiteral(" where ( e.entityid in (") + list + QStringLiteral("))"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const PCVariant time = q.FieldByName(QStringLiteral("checkouttime"));
        // The comma before the time is written even when checkouttime is null, so the time part is
        // then empty but still present.
        info.SetValue(QStringLiteral("A") + q.AsString(QStringLiteral("entityid")),
                      q.AsString(QStringLiteral("checkoutby")) + QLatin1Char(',') +
                          q.AsString(QStringLiteral("ename")) + QLatin1Char(',') +
                          (time.isNull() ? QString() : PCTools::DateTimeToString(time.toDateTime())));
    }
}

// Takes or releases in one update whose where clause also decides who may do it. Rows that fail
// the condition are skipped without an error, so a caller that needs to know the outcome has to
// read it back with getCheckInfo. An empty list drops the ID filter and the update covers every
// row that meets the rest.
void ASMetaSvr::setCheckInfo(const QString& entityIDs, bool checkOut) {
    const QString list = checkedIDList(entityIDs);
    const QString userID = QString::number(checkedID(sessionUserID()));
    QString where;
    ASParams params;
    // The test for a free entity is part of the update itself, so an entity that is already held
    // keeps its holder and its time.
    if (checkOut) {
        where = QStringLiteral("checkoutby is null");
    } else {
        where = QStringLiteral("checkoutby is not null");
        const PCLoginSession* session = batchSession().get();
        const QString userCode = session ? session->getUserCode() : QString();
        // The maintenance account releases what anyone holds; everyone else only their own.
        if (!isMaintenanceUser(userCode)) {
            where += QStringLiteral(" and checkoutby = ?");
            params << PCVariant(userID.toLongLong());
        }
    }
    if (!list.isEmpty())
        where += QStringLiteral(" and ( entityid in (") + list + QStringLiteral(") )");
    if (checkOut) {
        const PCVariant now = PCVariant::dateTime(qv::toSerial(dbConnection_->GetNow()));
        // Parameters are positional: the two set values come before those of the where clause. On
        // check-out params is empty, because "checkoutby is null" binds nothing.
        dbConnection_->ExeSQL(QStringLiteral("update s_entity set checkoutby = ?, checkouttime = ? where ") + where,
                              ASParams{PCVariant(userID.toLongLong()), now} + params);
    } else {
        dbConnection_->ExeSQL(
            QStringLiteral("update s_entity set checkoutby = null, checkouttime = null where ") + where, params);
    }
}

// A missing VERSIONING node counts as off, as does a STATUS other than TRUE, and the guards below
// then let every save through.
bool ASMetaSvr::versioningOn() {
    PCAttributeDef* model = GetEnterprise() ? GetEnterprise()->getAttDef(kModelERI) : GetAttributeDef();
    const XMLNode versioning = model->getSubDefNode(QStringLiteral("VERSIONING"));
    return !versioning.isNull() && qv::upTrim(versioning.Attributes(QStringLiteral("STATUS"))) == QLatin1String("TRUE");
}

// The statement must take two parameters in this order: the key, then the user's ID. A count of 0
// means the row does not exist, is free or is held by someone else, and all three refuse the save.
bool ASMetaSvr::heldByCurrentUser(const QString& sql, const PCVariant& key) {
    const QString count = valueOf(sql, {key, PCVariant(checkedID(sessionUserID()))});
    return count.trimmed() == QLatin1String("1");
}

// Codes are matched as given. If the user held two entities with the same ecode the count would be
// 2 and the answer no.
bool ASMetaSvr::getEntityCanBeSave(const QString& entityCode) {
    if (!versioningOn())
        return true;
    return heldByCurrentUser(QStringLiteral("select count(*) from s_entity where ecode = ? and checkoutby = ?"),
                             PCVariant(entityCode));
}

bool ASMetaSvr::getEntityCanBeSaveByID(const QString& entityID) {
    if (!versioningOn())
        return true;
    return heldByCurrentUser(QStringLiteral("select count(*) from s_entity where entityid = ? and checkoutby = ?"),
                             PCVariant(checkedID(entityID)));
}

// The ID is checked before the switch is read, so checkedID sees it even while versioning is off.
bool ASMetaSvr::getAttCanBeSaveByID(const QString& attributeID) {
    const qint64 id = checkedID(attributeID);
    // The definition that holds the switch can always be saved.
    PCAttributeDef* model = GetEnterprise() ? GetEnterprise()->getAttDef(kModelERI) : GetAttributeDef();
    // Compared as text, with the number written out afresh from the checked ID so that stray
    // blanks or leading zeros in the argument make no difference.
    if (model->GetAttID().trimmed() == QString::number(id))
        return true;
    if (!versioningOn())
        return true;
    return heldByCurrentUser(QStringLiteral("select count(*) from s_entity e inner join s_attribute a on "
                                            "a.entityid = e.entityid where a.attributeid = ? and e.checkoutby = ?"),
                             PCVariant(id));
}

// Check-out is recorded on the entity alone, so the joins climb from the action over its attribute
// to the entity. Holding an entity therefore covers its attributes and their actions.
bool ASMetaSvr::getActCanBeSaveByID(const QString& actionID) {
    if (!versioningOn())
        return true;
    return heldByCurrentUser(QStringLiteral("select count(*) from s_entity e inner join s_attribute a on "
                                            "a.entityid = e.entityid inner join s_action c on c.attributeid = "
                                            "a.attributeid where c.actionid = ? and e.checkoutby = ?"),
                             PCVariant(checkedID(actionID)));
}
