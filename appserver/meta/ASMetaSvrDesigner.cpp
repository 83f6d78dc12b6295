// The META verbs of the model designer's tool windows: the table dictionary, SQL analysis,
// rights attributes and the definition repository.
#include "appserver/db/ASDBConnection.h"
#include "appserver/meta/ASMetaSvr.h"
#include "core/base/PCCommand.h"
#include "core/base/PCResult.h"

#include <functional>

// Dispatches the current command to the designer method whose verb it carries. Parameters are read
// from the command by name, and the text a method returns goes into the result's ReturnValue, or
// nowhere when there is no result. Four of the verbs call requireAdministrator before their work.
// The return value tells the caller whether a verb matched, not whether the work changed
// something.
bool ASMetaSvr::ExeDesignerCommand() {
    PCCommand* cmd = curCommand_;
    PCResult* res = curResult_;
    auto param = [cmd](const char* name) { return cmd->GetParams(QLatin1String(name)); };
    auto answer = [res](const QString& value) {
        if (res)
            res->ReturnValue = value;
    };
    // Verbs that run the client's SQL or rewrite rights and the model.
    auto admin = [this](const char* verb) { requireAdministrator(QLatin1String(verb)); };

    using Row = std::pair<const char*, std::function<void()>>;
    // The lambdas capture the locals by reference, so the table is built for each command and must
    // not outlive this call.
    const Row rows[] = {
        {"GetTableInfo", [&] { answer(GetTableInfo(param("asTableName"))); }},
        {"SetTableInfo",
         [&] {
             admin("SetTableInfo");
             SetTableInfo(param("asTableName"), param("asContent"));
         }},
        {"GetTableListOfDB", [&] { answer(GetTableListOfDB()); }},
        {"ParseSQL",
         [&] {
             // The pre-statement is the client's own text and runs as it stands.
             admin("ParseSQL");
             // ParseSQL takes both texts by non-const reference, so they need named variables; the
             // temporaries that param returns would not bind.
             QString preSQL = param("asPreSQL");
             QString sql = param("asSQL");
             answer(ParseSQL(preSQL, sql, param("asUpdateTableName")));
             if (res) {
                 res->SetValues(QStringLiteral("asPreSQL"), preSQL);
                 res->SetValues(QStringLiteral("asSQL"), sql);
             }
         }},
        {"UpdateActionRight",
         [&] {
             admin("UpdateActionRight");
             UpdateActionRight();
         }},
        {"UpdateRightAtt",
         [&] {
             admin("UpdateRightAtt");
             UpdateDataAtt();
         }},
        {"RpsGetEntitys", [&] { answer(RpsGetEntitys(param("asProduct"))); }},
        {"RpsGetEntityDef",
         [&] { answer(RpsGetEntityDef(param("asProduct"), param("asEntityCode"), param("asVersion"))); }},
        {"RpsSetEntityDef",
         [&] {
             // No administrator check at this point: RpsSetEntityDef does its own check against
             // the list of upload hosts.
             RpsSetEntityDef(param("asProduct"), param("asHostID"), param("asEntityCode"), param("asVersion"),
                             param("asDef"));
         }},
    };
    for (const Row& row : rows) {
        if (cmd->isSameVerb(QLatin1String(row.first))) {
            row.second();
            return true;
        }
    }
    return false;
}
