// Rights attributes in bulk: the rights flag of every action from its stored definition, the
// disabled commands of delete actions, and the package and entity tree that rights are granted on.
#include "appserver/db/ASDBConnection.h"
#include "appserver/meta/ASMetaSvr.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"

#include <mutex>

namespace {

// Maintains rights data over the whole model rather than for a single entity. UpdateActionRight
// derives the flag of each action from its stored definition, and UpdateDataAtt writes the command
// list below into the definitions of DELETE actions. UpdateRightAttSub builds the tree of packages
// and entities by calling itself for each package. UpdateRightAtt does no work of its own but runs
// a hook shared by the whole process, which must have been installed through setUpdateRightAttHook
// before.
const QString kDeleteDisabledCommands = QStringLiteral("DatLock~DatUnLock~DatUsing~DatStop~DatJZ");

std::mutex updateRightAttLock;
// The hook is a function-local static, so it exists from the first use on, even if that happens
// while other static objects are still being set up. Callers hold updateRightAttLock while they
// use the reference.
ASMetaSvr::UpdateRightAttHook& updateRightAttHook() {
    static ASMetaSvr::UpdateRightAttHook hook;
    return hook;
}

} // namespace

// Swaps the new hook in and returns the one it replaced, so a caller can put the old one back
// later. An empty hook makes UpdateRightAtt throw again.
ASMetaSvr::UpdateRightAttHook ASMetaSvr::setUpdateRightAttHook(UpdateRightAttHook hook) {
    const std::lock_guard<std::mutex> lock(updateRightAttLock);
    std::swap(updateRightAttHook(), hook);
    return hook;
}

void ASMetaSvr::UpdateRightAtt() {
    // The hook is copied under the lock and run after its release. Run under the lock, a long job
    // would block the setter, and a hook that called the setter itself would deadlock, as
    // std::mutex is not recursive.
    UpdateRightAttHook run;
    {
        const std::lock_guard<std::mutex> lock(updateRightAttLock);
        run = updateRightAttHook();
    }
    if (!run)
        throw PCException(etError, FERI, QStringLiteral("ASMetaSvr"), QStringLiteral("无法创建服务对象"));
    run(dbConnection_, FERI);
}

// The flag has two states, '1' and NULL. Each row the select returns is written whether or not it
// changes, so a flag left from an earlier definition is cleared too.
void ASMetaSvr::UpdateActionRight() {
    dbConnection_->RetrieveDS(QStringLiteral(
        " select s_entity_ecode = s_entity.ecode, s_entity_ename = s_entity.ename, s_attribute_ecode = "
        "s_attribute.ecode, s_entity_entityid = s_entity.entityid, s_attribute_attributeid = s_attribute.attributeid, "
        "s_attribute_ename = s_attribute.ename, actionid = s_action.actionid, ecode = s_action.ecode, ename = "
        "s_action.ename, actionright = s_action.actionright, actiondef = s_action.actiondef "
        "from s_action, s_attribute, s_entity where s_action.attributeid = s_attribute.attributeid and "
        "s_entity.entityid = s_attribute.entityid order by s_entity.ecode, s_attribute.ecode, s_action.ecode "));
    // The updates go through statement execution, which leaves the shared query's rows alone.
    ASQuery* q = dbConnection_->Query();
    for (q->First(); !q->Eof(); q->Next()) {
        const QString def = q->AsString(QStringLiteral("actiondef")).trimmed();
        // An empty definition grants nothing through rights.
        bool granted = false;
        if (!def.isEmpty()) {
            PCXML doc(def);
            // "True" and " true " count as granted; another value, such as "1", does not.
            granted =
                doc.DocumentElement().Attributes(QStringLiteral("RIGHT")).trimmed().toUpper() == QLatin1String("TRUE");
        }
        const PCVariant id = q->FieldByName(QStringLiteral("actionid"));
        dbConnection_->ExeSQL(granted ? QStringLiteral(" Update s_action set actionright='1' where actionid = ? ")
                                      : QStringLiteral(" Update s_action set actionright = NULL where actionid = ? "),
                              {id});
    }
}

// Changes only the DISABLECMDS attribute of the root element. An earlier list is replaced and not
// merged, so a second run leads to the same list.
void ASMetaSvr::UpdateDataAtt() {
    ASQuery q(dbConnection_);
    q.SQL = QStringLiteral(" select actionid, actiondef from s_action where ecode = 'DELETE' ");
    q.Open();
    PCXML doc(QStringLiteral("<ACTION/>"));
    for (q.First(); !q.Eof(); q.Next()) {
        const QString def = q.AsString(QStringLiteral("actiondef")).trimmed();
        // Nothing to set the list on: such an action counts as not granted and stays as it is.
        if (def.isEmpty())
            continue;
        // One document object is loaded anew for each row, which is why the root is fetched again
        // after the load.
        doc.LoadFromXML(def);
        const XMLNode root = doc.DocumentElement();
        root.SetAttribute(QStringLiteral("DISABLECMDS"), kDeleteDisabledCommands);
        dbConnection_->ExeSQL(QStringLiteral(" update s_action set actiondef= ? where actionid = ? "),
                              {PCVariant(root.XML()), q.FieldByName(QStringLiteral("actionid"))});
    }
}

// Adds the packages below packageID and then its entities to the parent node, going down into each
// package before the next one. A blank packageID means the top level, where the parent column is
// null. The descent ends at packages that have no packages below them.
void ASMetaSvr::UpdateRightAttSub(const XMLNode& parent, const QString& packageID) {
    const QString parentID = packageID.trimmed();
    // Has to agree with the SQL of both queries below: the "is null" form has no placeholder, so
    // its parameter list must be empty.
    const ASParams params = parentID.isEmpty() ? ASParams() : ASParams{PCVariant(parentID)};
    // Each level has its own query, because the recursion runs while this one is still being
    // walked.
    ASQuery packages(dbConnection_);
    // A package whose estatus is not 1 is left out together with everything below it, since the
    // descent goes only through the rows found here.
    packages.SQL =
        QStringLiteral(" select packageid, ecode, ename from s_package where ") +
        (parentID.isEmpty() ? QStringLiteral("s_p_packageid is null") : QStringLiteral("s_p_packageid = ?")) +
        QStringLiteral(" and estatus = 1 ");
    packages.Params = params;
    packages.Open();
    for (packages.First(); !packages.Eof(); packages.Next()) {
        const XMLNode node = parent.AddChild(QStringLiteral("PACKAGE"));
        node.SetAttribute(QStringLiteral("CODE"), packages.AsString(QStringLiteral("ecode")));
        node.SetAttribute(QStringLiteral("LABEL"), packages.AsString(QStringLiteral("ename")));
        UpdateRightAttSub(node, packages.AsString(QStringLiteral("packageid")));
    }
    ASQuery entities(dbConnection_);
    entities.SQL = QStringLiteral(" select entityid, ecode, ename from s_entity where ") +
                   (parentID.isEmpty() ? QStringLiteral("packageid is null ") : QStringLiteral("packageid = ? "));
    entities.Params = params;
    entities.Open();
    for (entities.First(); !entities.Eof(); entities.Next()) {
        const QString code = entities.AsString(QStringLiteral("ecode"));
        const XMLNode node = parent.AddChild(QStringLiteral("ENTITY"));
        node.SetAttribute(QStringLiteral("CODE"), code);
        node.SetAttribute(QStringLiteral("LABEL"), entities.AsString(QStringLiteral("ename")));
        const QString count = dbConnection_->GetValue(
            QStringLiteral(" select count(*) from s_attribute where ecode='DATA' and entityid = ? "),
            {entities.FieldByName(QStringLiteral("entityid"))});
        // The count arrives as text. An unreadable one throws, because toInt would return 0 and
        // the entity would be marked REPT.
        bool ok = false;
        const int data = count.trimmed().toInt(&ok);
        if (!ok)
            throw PCException(etError, QString(), QStringLiteral("ASMetaSvr"),
                              QStringLiteral("'%1' 不是有效的整数").arg(count));
        node.SetAttribute(QStringLiteral("TYPE"), data > 0 ? QStringLiteral("DATA") : QStringLiteral("REPT"));
        // ORDER with a DATA attribute gets TYPE DATA and ERI ".ORDER.BROWSEDS"; without one it
        // gets REPT and ".ORDER.REPTDS". The text starts with the dot, so no model code stands in
        // front.
        node.SetAttribute(QStringLiteral("ERI"),
                          QLatin1Char('.') + code +
                              (data > 0 ? QStringLiteral(".BROWSEDS") : QStringLiteral(".REPTDS")));
    }
}
