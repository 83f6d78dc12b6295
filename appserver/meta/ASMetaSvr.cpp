/*
 * Serves metadata commands by matching the command's verb against a table of handlers, each of
 * which reads its parameters, calls a method and puts the answer into the result. Verbs that the
 * table lacks go on to the designer dispatcher, and those unknown there raise an error.
 * SendCommand sets the current command and result that the handlers use and clears them
 * afterwards. Handlers that change the model check the session's user before they write. The query
 * methods at the end turn rows of the model tables into "~" lists, XML or a filled type record.
 */
#include "appserver/meta/ASMetaSvr.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "core/base/PCCommand.h"
#include "core/base/PCException.h"
#include "core/base/PCResult.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"

#include <functional>

namespace {

// Constructed during static initialisation, so the factory is handed over under this name without
// a call from elsewhere in this code.
const ASServiceRegistration metaRegistration(QStringLiteral("META"), ASServiceFactoryOf<ASMetaSvr>());

// Does not return, so callers can go on after a failed check without a return of their own.
[[noreturn]] void fail(const QString& message) {
    throw PCException(etError, QString(), QStringLiteral("ASMetaSvr"), message);
}

} // namespace

ASMetaSvr::ASMetaSvr(ASDBConnection* connection, const QString& eri) : ASService(connection, eri) {}

// Needs curCommand_ to be set, since it is read without a null test; curResult_ may be null, and
// the answer is then dropped.
void ASMetaSvr::ExeCommand() {
    PCCommand* cmd = curCommand_;
    PCResult* res = curResult_;
    auto param = [cmd](const char* name) { return cmd->GetParams(QLatin1String(name)); };
    auto answer = [res](const QString& value) {
        if (res)
            res->ReturnValue = value;
    };

    // A Set verb of a tree item: an administrator's work; the item's ID goes in and comes back
    // (the new one for a new item) under the same parameter.
    auto save = [&](const char* verb, const char* idName, const std::function<void(QString&)>& store) {
        // Comes before the parameter is read and the store runs, so a refused user changes
        // nothing.
        requireAdministrator(QLatin1String(verb));
        QString id = param(idName);
        // The ID goes in by reference: an empty one asks for a new row, and the store leaves the
        // new number in it for the result below.
        store(id);
        if (res)
            res->SetValues(QLatin1String(idName), id);
    };

    // The verbs of the model designer that this service serves; the first match runs.
    using Row = std::pair<const char*, std::function<void()>>;
    // The handlers capture locals of this call by reference, so the table must not outlive it, for
    // example by becoming static.
    const Row rows[] = {
        {"GetActionsOfType",
         [&] {
             MetaTypeInfo filter(param("asTypeInfo"));
             QString text;
             GetActionsOfType(filter, text);
             answer(text);
         }},
        {"GetAllAttDef", [&] { answer(GetAllAttDef()); }},
        {"SetAllAttDefInfo", [&] { SetAllAttDefInfo(param("asDefs")); }},
        {"GetEntityDef", [&] { answer(GetEntityDef(param("asEntityCode"))); }},
        {"SetEntityDef",
         [&] {
             // Does not go through save, because the entity is found by its ERI and no ID goes
             // back to the client.
             requireAdministrator(QStringLiteral("SetEntityDef"));
             SetEntityDef(param("asERI"), param("asDef"));
         }},
        {"GetEntitys", [&] { answer(GetEntitys()); }},
        {"ExeSQL",
         [&] {
             // The statement is the client's own text: only an administrator runs it.
             const PCLoginSession* session = batchSession().get();
             // Stricter than requireAdministrator: the maintenance account passes there, but here
             // only isAdmin counts, and a missing session is refused.
             if (!session || !PCLoginSession::isAdmin(session->getUserCode())) {
                 // Logged before the refusal, because fail throws and nothing after it would run.
                 qvInfo(lcASMeta, QStringLiteral("refused: ExeSQL by ") +
                                      (session ? session->getUserCode() : QStringLiteral("no session")));
                 fail(QStringLiteral("无权限执行此命令"));
             }
             ExeSQL(param("asSQL"));
         }},
        {"GetActionDefInfo", [&] { answer(GetActionDefInfo(param("asActionID"))); }},
        {"SetActionDefInfo",
         [&] {
             // Two values go back: the method's answer as the return value and the action's ID
             // under asActionID. The attribute ID only names the parent.
             save("SetActionDefInfo", "asActionID",
                  [&](QString& id) { answer(SetActionDefInfo(param("asAttID"), id, param("asActionDef"))); });
         }},
        {"DeleteActionDef",
         [&] {
             requireAdministrator(QStringLiteral("DeleteActionDef"));
             DeleteActionDef(param("asActionID"));
         }},
        {"GetAttDefInfo", [&] { answer(GetAttDefInfo(param("asAttID"))); }},
        {"SetAttDefInfo",
         [&] {
             // The parent is the entity here; asAttID is the ID that may be new and is returned.
             save("SetAttDefInfo", "asAttID",
                  [&](QString& id) { answer(SetAttDefInfo(param("asEntityID"), id, param("asAttDef"))); });
         }},
        {"DeleteAttDef",
         [&] {
             requireAdministrator(QStringLiteral("DeleteAttDef"));
             DeleteAttDef(param("asAttID"));
         }},
        {"GetEnerpriseDefInfo", [&] { answer(GetEnerpriseDefInfo()); }},
        {"GetEntityDefInfo", [&] { answer(GetEntityDefInfo(param("asEntityID"))); }},
        {"SetEntityDefInfo",
         [&] {
             // An entity has no parent argument, so its own ID is the only one passed and
             // returned.
             save("SetEntityDefInfo", "asEntityID",
                  [&](QString& id) { answer(SetEntityDefInfo(id, param("asEntityDef"))); });
         }},
        {"DeleteEntityDef",
         [&] {
             requireAdministrator(QStringLiteral("DeleteEntityDef"));
             DeleteEntityDef(param("asEntityID"));
         }},
        {"GetPackageDefInfo", [&] { answer(GetPackageDefInfo(param("asPackageID"))); }},
        {"SetPackageDefInfo",
         [&] {
             // SetPackageDefInfo returns nothing, so only the ID is sent back and the return value
             // is left alone; roles work the same way.
             save("SetPackageDefInfo", "asPackageID",
                  [&](QString& id) { SetPackageDefInfo(id, param("asPackageDef")); });
         }},
        {"DeletePackageDef",
         [&] {
             requireAdministrator(QStringLiteral("DeletePackageDef"));
             DeletePackageDef(param("asPackageID"));
         }},
        {"GetRoleDefInfo", [&] { answer(GetRoleDefInfo(param("asRoleID"))); }},
        {"SetRoleDefInfo",
         [&] { save("SetRoleDefInfo", "asRoleID", [&](QString& id) { SetRoleDefInfo(id, param("asRoleDef")); }); }},
        {"DeleteRoleDef",
         [&] {
             requireAdministrator(QStringLiteral("DeleteRoleDef"));
             DeleteRoleDef(param("asRoleID"));
         }},
        {"getCheckInfo",
         [&] {
             // The holders are gathered into a value list first, as the answer can carry only its
             // text form.
             PCValueList info;
             getCheckInfo(param("asEntityIDList"), info);
             answer(info.GetValuesStr());
         }},
        {"setCheckInfo",
         [&] {
             requireAdministrator(QStringLiteral("setCheckInfo"));
             // Letter for letter: only "true" checks out.
             setCheckInfo(param("asEntityIDList"), param("aStatus") == QLatin1String("true"));
             // Reads the state again instead of assuming success, since an entity held by someone
             // else can stay as it was; the client sees who holds what now.
             PCValueList info;
             getCheckInfo(param("asEntityIDList"), info);
             answer(info.GetValuesStr());
         }},
    };
    // The search is linear and stops at the first match, so a second row with the same verb would
    // never run.
    for (const Row& row : rows) {
        if (cmd->isSameVerb(QLatin1String(row.first))) {
            row.second();
            return;
        }
    }
    // Asked only after the table, so a verb present in both places is served by the table. False
    // means the verb is unknown there as well.
    if (ExeDesignerCommand())
        return;
    fail(QStringLiteral("错误服务命令"));
}

// Returns normally only for a session whose user is an administrator or the maintenance account;
// otherwise it logs the refusal and throws, so callers need no result to test.
void ASMetaSvr::requireAdministrator(const QString& verb) const {
    // These verbs store scripts and SQL that later run on the server.
    const PCLoginSession* session = batchSession().get();
    // The session can be null, and the empty code then stands in; the test below checks the
    // pointer again, so an empty code alone is never looked up.
    const QString code = session ? session->getUserCode() : QString();
    if (session && (PCLoginSession::isAdmin(code) || isMaintenanceUser(code)))
        return;
    qvInfo(lcASMeta, QStringLiteral("refused: ") + verb + QStringLiteral(" by ") +
                         (session ? code : QStringLiteral("no session")));
    fail(QStringLiteral("无权限执行此命令"));
}

// Both pointers are borrowed for this one call. They are set before ExeCommand, which reads them
// at once, and a null result is allowed.
void ASMetaSvr::SendCommand(PCCommand* command, PCResult* result) {
    curResult_ = result;
    curCommand_ = command;
    try {
        ExeCommand();
    } catch (...) {
        // Cleared before the exception goes on, so the service does not keep pointers to objects
        // that the caller may destroy while handling it.
        curResult_ = nullptr;
        curCommand_ = nullptr;
        throw;
    }
    curResult_ = nullptr;
    curCommand_ = nullptr;
}

// Its row in the dispatch table has no administrator check, which would be needed as soon as this
// stored anything.
void ASMetaSvr::SetAllAttDefInfo(const QString& defs) {
    Q_UNUSED(defs);
}

// Finds the action by entity, attribute and action code; the model part of the ERI is split off
// but not used. The type record is changed only after a row was found.
void ASMetaSvr::GetTypeOfAction(const QString& eri, const QString& actionCode, MetaTypeInfo& typeInfo) {
    QString model, entity, attribute;
    PCTools::GetPartOfERI(eri.trimmed().toUpper(), model, entity, attribute);
    // Trimmed and upper-cased like the ERI, because the statement compares with rtrim(upper(...))
    // of the stored codes.
    const QString action = actionCode.trimmed().toUpper();
    // This is the connection's own query object, which RetrieveDS fills, so the values must be
    // read before the connection retrieves anything else.
    ASQuery* q = dbConnection_->Query();
    dbConnection_->RetrieveDS(
        QStringLiteral(
            "select s_action.typeworking, s_action.typeclass, s_action.typecurver, s_action.typedefine "
            "from s_action, s_attribute, s_entity "
            "where s_entity.entityid = s_attribute.entityid and s_attribute.attributeid = s_action.attributeid "
            "and rtrim(upper(s_entity.ecode)) = ? and rtrim(upper(s_attribute.ecode)) = ? "
            "and rtrim(upper(s_action.ecode)) = ?"),
        {PCVariant(entity), PCVariant(attribute), PCVariant(action)});
    q->First();
    if (q->Eof())
        fail(QStringLiteral("无法获得活动类型信息，活动不存在"));
    typeInfo.TypeClass = q->AsString(QStringLiteral("typeclass"));
    typeInfo.TypeDefine = q->AsString(QStringLiteral("typedefine"));
    typeInfo.TypeWorking = q->AsString(QStringLiteral("typeworking"));
    typeInfo.CurVersion = q->AsString(QStringLiteral("typecurver"));
}

// Builds the filter from the type fields that are not blank, joined by AND. With TypeClass " js "
// and the rest blank, one condition and the single value "JS" result.
void ASMetaSvr::GetActionsOfType(const MetaTypeInfo& typeInfo, QString& result) {
    QStringList conditions;
    ASParams params;
    // Each condition stands beside its value, so that the question marks and the parameters added
    // in the loop keep the same order.
    const std::pair<const char*, QString> fields[] = {
        {" upper(rtrim(s_action.typeclass)) = ?", typeInfo.TypeClass},
        {" upper(rtrim(s_action.typedefine)) = ?", typeInfo.TypeDefine},
        {" upper(rtrim(s_action.typeworking)) = ?", typeInfo.TypeWorking},
        {" upper(rtrim(s_action.typecurver)) = ?", typeInfo.CurVersion},
    };
    for (const auto& [condition, value] : fields) {
        if (value.trimmed().isEmpty())
            continue;
        conditions << QLatin1String(condition);
        params << PCVariant(value.trimmed().toUpper());
    }
    // Without this check the statement would end in a bare "and", as there would be nothing to
    // join to it.
    if (conditions.isEmpty())
        fail(QStringLiteral("必须制定活动类型信息"));
    // Plain "expression as name" columns: both engines read them alike.
    const QString sql = QStringLiteral("select s_entity.ecode as entitycode, s_entity.ename as entityname, "
                                       "s_attribute.ecode as attributecode, s_attribute.ename as attributename, "
                                       "s_action.ecode as actioncode, s_action.ename as actionname "
                                       "from s_entity, s_attribute, s_action "
                                       "where s_entity.entityid = s_attribute.entityid "
                                       "and s_attribute.attributeid = s_action.attributeid and ") +
                        conditions.join(QStringLiteral(" AND "));
    // A query of its own leaves the connection's shared one untouched. Only constant text goes
    // into the SQL; the filter values travel as parameters.
    ASQuery q(dbConnection_);
    q.SQL = sql;
    q.Params = params;
    q.Open();
    QStringList entries;
    for (q.First(); !q.Eof(); q.Next()) {
        // Names are upper-cased as well as codes, so the display text does not keep its stored
        // case.
        auto v = [&q](const char* name) { return q.AsString(QLatin1String(name)).trimmed().toUpper(); };
        entries << v("entitycode") + QLatin1Char('.') + v("attributecode") + QLatin1Char('.') + v("actioncode") +
                       QLatin1Char('=') + v("entityname") + QLatin1Char('.') + v("attributename") + QLatin1Char('.') +
                       v("actionname");
    }
    // No matching action gives an empty text, not an error.
    result = entries.join(QLatin1Char('~'));
}

// Has no order clause, so the ENTITY elements come in whatever order the database returns the
// rows.
QString ASMetaSvr::GetEntitys() {
    ASQuery q(dbConnection_);
    q.SQL = QStringLiteral(" select entityid,ecode,ename,estatus,typecurver,createby,createtime,modifyby,modifytime"
                           " from s_entity ");
    q.Open();
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("ENTITYS");
    // This array sets the order of the attributes, independent of the select list; a column added
    // here must be selected above too.
    static const char* const columns[] = {"entityid", "ecode",      "ename",    "estatus",   "typecurver",
                                          "modifyby", "modifytime", "createby", "createtime"};
    for (q.First(); !q.Eof(); q.Next()) {
        XMLNode entity = XMLNode(root).AddChild(QStringLiteral("ENTITY"));
        for (const char* column : columns)
            entity.SetAttribute(QLatin1String(column), q.AsString(QLatin1String(column)));
    }
    // The text has to be taken before the method ends, because the local document owns the nodes
    // and frees them on return.
    return XMLNode(root).XML();
}

// Makes no check itself: the administrator test sits in the ExeSQL row of ExeCommand, so it does
// not cover a direct call.
void ASMetaSvr::ExeSQL(const QString& sql) {
    dbConnection_->ExeSQL(sql);
}

QString ASMetaSvr::retrieveMetaDir() {
    ASQuery q(dbConnection_);
    // The engines differ in how they replace a null and name the column: Oracle takes NVL with AS,
    // the other form uses isnull and "name = expression". Both give a typecurver column, so the
    // loop below serves either.
    q.SQL = dbConnection_->getIsOracle()
                ? QStringLiteral("SELECT ecode,  NVL(typecurver,'6.1') AS typecurver FROM s_entity")
                : QStringLiteral(" SELECT ecode, typecurver = isnull(typecurver,'6.1') FROM s_entity ");
    q.Open();
    QStringList entries;
    for (q.First(); !q.Eof(); q.Next()) {
        QString version = q.AsString(QStringLiteral("typecurver")).trimmed();
        // The SQL replaces only nulls; a version stored as blanks comes through and gets its
        // default here.
        if (version.isEmpty())
            version = QStringLiteral("6.1");
        entries << q.AsString(QStringLiteral("ecode")) + QLatin1Char('=') + version;
    }
    // Entities ORDER with version 6.3 and STOCK with none give "ORDER=6.3~STOCK=6.1", if the rows
    // come in that order.
    return entries.join(QLatin1Char('~'));
}
